// Fuzz target: any bytes as a motion-JPEG stream, fed whole and in pieces whose sizes come from the
// input itself. The same frames must come out either way, and the parser never holds more than a
// header line and one allowed frame.
#include "MjpegParser.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view stream(reinterpret_cast<const char*>(data), size);
    auto run = [&](bool pieces) {
        profiles::TMjpegParser parser;
        std::vector<std::string> frames;
        parser.OnFrame = [&](std::string_view frame) { frames.emplace_back(frame); };
        for (size_t at = 0; at < stream.size();) {
            const size_t n = pieces ? 1 + uint8_t(stream[at]) % 13 : stream.size();
            parser.Feed(stream.substr(at, n));
            at += n;
            if (parser.HeldBytes() >
                profiles::TMjpegParser::MaxLineBytes + profiles::TMjpegParser::MaxFrameBytes)
                std::abort();
        }
        return frames;
    };
    if (run(false) != run(true))
        std::abort();
    return 0;
}
