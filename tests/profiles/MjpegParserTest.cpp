// The motion-JPEG frame parser on streams cut into pieces of every size, and on streams that try to
// make it hold more and more.
#include "MjpegParser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using profiles::TMjpegParser;

namespace {

std::string part(const std::string& body, const std::string& lengthLine = "") {
    return "--boundary\r\nContent-Type: image/jpeg\r\n" +
           (lengthLine.empty() ? "Content-Length: " + std::to_string(body.size()) : lengthLine) + "\r\n\r\n" +
           body + "\r\n";
}

std::vector<std::string> framesOf(const std::string& stream, size_t piece) {
    TMjpegParser parser;
    std::vector<std::string> frames;
    parser.OnFrame = [&](std::string_view frame) { frames.emplace_back(frame); };
    for (size_t at = 0; at < stream.size(); at += piece)
        parser.Feed(std::string_view(stream).substr(at, piece));
    return frames;
}

} // namespace

TEST(MjpegParser, FramesComeWholeWhateverThePieces) {
    struct Case {
        const char* what;
        std::string stream;
        std::vector<std::string> frames;
    };
    const std::string binary("\xFF\xD8\r\n\r\nContent-Length: 9\r\n\x00\xFF\xD9", 26);
    const Case cases[] = {
        {"two parts", part("first") + part("second"), {"first", "second"}},
        {"line ends and header names in any form",
         "--b\nContent-type: image/jpeg\ncontent-LENGTH:   3 \n\nabc\r--b\rContent-Length: 2\r\rde",
         {"abc", "de"}},
        {"a body holding line ends and header text", part(binary) + part("x"), {binary, "x"}},
        {"a length that is no number: the part is passed",
         part("junk", "Content-Length: 12x") + part("ok"),
         {"ok"}},
        {"no length at all", "--b\r\nContent-Type: image/jpeg\r\n\r\n" + part("after"), {"after"}},
        {"a truncated last frame is never shown",
         part("whole") + "--b\r\nContent-Length: 100\r\n\r\nshort",
         {"whole"}},
    };
    for (const Case& each : cases)
        for (size_t piece : {size_t(1), size_t(2), size_t(7), each.stream.size()})
            EXPECT_EQ(framesOf(each.stream, piece), each.frames) << each.what << ", pieces of " << piece;
}

TEST(MjpegParser, HoldsBoundedMemoryAgainstHostileStreams) {
    TMjpegParser parser;
    size_t frames = 0;
    parser.OnFrame = [&](std::string_view) { ++frames; };
    // A header line that never ends.
    const std::string noise(64 * 1024, 'x');
    for (int i = 0; i < 100; ++i) {
        parser.Feed(noise);
        ASSERT_LE(parser.HeldBytes(), TMjpegParser::MaxLineBytes);
    }
    // A frame announced larger than any picture is passed over unread, and the next one still shows.
    parser.Feed("\r\n--b\r\nContent-Length: " + std::to_string(TMjpegParser::MaxFrameBytes + 1) + "\r\n\r\n");
    for (size_t left = TMjpegParser::MaxFrameBytes + 1; left > 0;) {
        const size_t n = std::min(left, noise.size());
        parser.Feed(std::string_view(noise).substr(0, n));
        left -= n;
        ASSERT_LE(parser.HeldBytes(), TMjpegParser::MaxLineBytes);
    }
    EXPECT_EQ(parser.SkippedFrames(), 1u);
    parser.Feed(part("next"));
    EXPECT_EQ(frames, 1u);
    // A large frame that is allowed: held while it arrives, let go once it is shown.
    const std::string big(3 * 1024 * 1024, 'j');
    parser.Feed(part(big));
    EXPECT_EQ(frames, 2u);
    EXPECT_EQ(parser.HeldBytes(), 0u);
}
