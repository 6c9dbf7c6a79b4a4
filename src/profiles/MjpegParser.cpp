// The motion-JPEG frame parser.
#include "MjpegParser.h"

#include "TextUtil.h"

#include <algorithm>
#include <charconv>

namespace profiles {
namespace {
constexpr std::string_view contentLength = "content-length:";
constexpr size_t largeFrame = 1024 * 1024;

bool startsWithIgnoringCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && detail::EqualsIgnoringCase(text.substr(0, prefix.size()), prefix);
}

// The decimal value, or 0 when the text is no number.
size_t lengthOf(std::string_view text) {
    text = detail::Trim(text);
    size_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size() ? value : 0;
}
} // namespace

void TMjpegParser::Reset() {
    state = TState::Header;
    pending.clear();
    frame.clear();
    frameLength = skipLeft = 0;
    swallowLinefeed = false;
}

bool TMjpegParser::takeLine(std::string_view& rest, std::string& line) {
    const size_t end = rest.find_first_of("\r\n");
    if (end == std::string_view::npos) {
        // A line that never ends is no header: it is dropped rather than kept growing.
        if (pending.size() + rest.size() > MaxLineBytes)
            pending.clear();
        else
            pending.append(rest);
        rest = {};
        return false;
    }
    line = pending;
    line.append(rest.substr(0, end));
    pending.clear();
    swallowLinefeed = rest[end] == '\r';
    rest.remove_prefix(end + 1);
    return true;
}

void TMjpegParser::headerLine(const std::string& line) {
    if (startsWithIgnoringCase(line, contentLength)) {
        frameLength = lengthOf(std::string_view(line).substr(contentLength.size()));
        return;
    }
    // The empty line ends a part's header: its body follows when the header gave a length.
    if (!line.empty() || frameLength == 0)
        return;
    if (frameLength > MaxFrameBytes) {
        skipLeft = frameLength;
        state = TState::Skip;
        ++skippedFrames;
    } else {
        frame.clear();
        frame.reserve(frameLength);
        state = TState::Body;
    }
}

void TMjpegParser::Feed(std::string_view data) {
    while (!data.empty()) {
        // The LF of a CR LF pair that was cut between two pieces.
        if (swallowLinefeed) {
            swallowLinefeed = false;
            if (data.front() == '\n') {
                data.remove_prefix(1);
                continue;
            }
        }
        switch (state) {
        case TState::Header: {
            std::string line;
            if (!takeLine(data, line))
                return;
            headerLine(line);
            break;
        }
        case TState::Body: {
            const size_t n = std::min(data.size(), frameLength - frame.size());
            frame.append(data.substr(0, n));
            data.remove_prefix(n);
            if (frame.size() == frameLength) {
                if (OnFrame)
                    OnFrame(frame);
                frame.clear();
                if (frame.capacity() > largeFrame)
                    frame.shrink_to_fit(); // a large frame's memory goes with it
                frameLength = 0;
                state = TState::Header;
            }
            break;
        }
        case TState::Skip: {
            const size_t n = std::min(data.size(), skipLeft);
            data.remove_prefix(n);
            skipLeft -= n;
            if (skipLeft == 0) {
                frameLength = 0;
                state = TState::Header;
            }
            break;
        }
        }
    }
}

} // namespace profiles
