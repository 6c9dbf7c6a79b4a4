// TEchoCanceller: the echo of the far end's speech, played by the program and picked up again by its
// microphone, taken out of the speech the program sends (speexdsp's adaptive filter), with the
// profile's noise suppression and gain control on that speech. The far-end reference is what the
// driver hands to the program; both sides are 16-bit mono at the program's rate, in any block sizes.
// Driver thread only.
#pragma once

#include <cstdint>
#include <deque>
#include <vector>

struct SpeexEchoState_;
struct SpeexPreprocessState_;

namespace korvex {

struct TVoiceSettings {
    int echoTailMs = 100; // 0: no echo cancelling
    bool denoise = true;
    int noiseSuppressDb = 15; // the most the noise is lowered by
    bool gainControl = false;
};

class TEchoCanceller {
public:
    TEchoCanceller(const TVoiceSettings& settings, std::uint32_t rate);
    ~TEchoCanceller();
    TEchoCanceller(const TEchoCanceller&) = delete;
    TEchoCanceller& operator=(const TEchoCanceller&) = delete;

    // What was handed to the program for playing.
    void Played(const std::int16_t* samples, std::size_t count);
    // The program's speech, cleaned in place. It lags the played sound by the program's buffering;
    // the filter's tail covers that and the room.
    void Clean(std::int16_t* samples, std::size_t count);
    std::uint32_t Rate() const { return rate; }

private:
    void processFrame();

    std::uint32_t rate;
    std::size_t frame;
    SpeexEchoState_* echo = nullptr;
    SpeexPreprocessState_* preprocess = nullptr;
    std::deque<std::int16_t> played;   // waits for the speech it echoes in
    std::deque<std::int16_t> captured; // the program's speech not yet a whole frame
    std::deque<std::int16_t> cleaned;  // out, a frame behind
    std::vector<std::int16_t> near, far, out;
};

} // namespace korvex
