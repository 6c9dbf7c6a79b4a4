// TMjpegParser: the frames of a motion-JPEG stream (multipart, each part announced by a Content-Length
// header line) as its bytes arrive in pieces of any size. Memory stays bounded whatever the stream
// sends: a header line longer than MaxLineBytes is dropped, a frame longer than MaxFrameBytes is
// skipped unread, and consumed bytes are let go at once. Qt-free; one thread at a time.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace profiles {

class TMjpegParser {
public:
    static constexpr size_t MaxLineBytes = 4096;
    static constexpr size_t MaxFrameBytes = 16 * 1024 * 1024;

    // Each complete frame, valid only during the call.
    std::function<void(std::string_view frame)> OnFrame;

    void Feed(std::string_view data);
    // Forgets everything: the next byte starts a new stream.
    void Reset();

    // What is held now: unread header bytes and the frame being collected.
    size_t HeldBytes() const { return pending.size() + frame.size(); }
    size_t SkippedFrames() const { return skippedFrames; }

private:
    enum class TState { Header, Body, Skip };
    // One header line without its terminator (CR LF, LF or a lone CR); false when the line is not
    // complete yet.
    bool takeLine(std::string_view& rest, std::string& line);
    void headerLine(const std::string& line);

    TState state = TState::Header;
    std::string pending;          // an incomplete header line
    std::string frame;            // the frame being collected
    size_t frameLength = 0;       // from the part's Content-Length; 0: not known yet
    size_t skipLeft = 0;          // bytes of an oversized frame still to pass over
    bool swallowLinefeed = false; // a line ended with CR: a LF right after belongs to it
    size_t skippedFrames = 0;
};

} // namespace profiles
