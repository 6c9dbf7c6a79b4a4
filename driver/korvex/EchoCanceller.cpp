#include "EchoCanceller.h"

#include <speex/speex_echo.h>
#include <speex/speex_preprocess.h>

#include <algorithm>

namespace korvex {
namespace {
// 20 ms frames would halve the adaptive filter's work, but hold the sent speech 10 ms longer and cancel
// a little less echo; the delay counts for more.
constexpr std::uint32_t frameMs = 10;
} // namespace

TEchoCanceller::TEchoCanceller(const TVoiceSettings& settings, std::uint32_t sampleRate)
    : rate(sampleRate), frame(sampleRate * frameMs / 1000), near(frame), far(frame), out(frame) {
    if (settings.echoTailMs > 0) {
        echo = speex_echo_state_init(int(frame), int(rate * std::uint32_t(settings.echoTailMs) / 1000));
        int r = int(rate);
        speex_echo_ctl(echo, SPEEX_ECHO_SET_SAMPLING_RATE, &r);
    }
    if (echo || settings.denoise || settings.gainControl) {
        preprocess = speex_preprocess_state_init(int(frame), int(rate));
        int denoise = settings.denoise ? 1 : 0;
        int suppress = -std::abs(settings.noiseSuppressDb);
        int agc = settings.gainControl ? 1 : 0;
        speex_preprocess_ctl(preprocess, SPEEX_PREPROCESS_SET_DENOISE, &denoise);
        speex_preprocess_ctl(preprocess, SPEEX_PREPROCESS_SET_NOISE_SUPPRESS, &suppress);
        speex_preprocess_ctl(preprocess, SPEEX_PREPROCESS_SET_AGC, &agc);
        if (echo) // the residual echo the filter leaves is suppressed too
            speex_preprocess_ctl(preprocess, SPEEX_PREPROCESS_SET_ECHO_STATE, echo);
    }
}

TEchoCanceller::~TEchoCanceller() {
    if (preprocess)
        speex_preprocess_state_destroy(preprocess);
    if (echo)
        speex_echo_state_destroy(echo);
}

void TEchoCanceller::Played(const std::int16_t* samples, std::size_t count) {
    if (!echo)
        return;
    played.insert(played.end(), samples, samples + count);
}

void TEchoCanceller::Clean(std::int16_t* samples, std::size_t count) {
    if (!preprocess)
        return;
    captured.insert(captured.end(), samples, samples + count);
    while (captured.size() >= frame)
        processFrame();
    // The cleaned speech goes out a frame late at most; until the first frame is done, silence.
    for (std::size_t i = 0; i < count; ++i) {
        samples[i] = cleaned.empty() ? 0 : cleaned.front();
        if (!cleaned.empty())
            cleaned.pop_front();
    }
}

void TEchoCanceller::processFrame() {
    std::copy_n(captured.begin(), frame, near.begin());
    captured.erase(captured.begin(), captured.begin() + long(frame));
    if (echo) {
        // The reference is the sound played just now: the echo in this speech is at most the filter's
        // tail older. Sound played while no speech came (before the microphone started, while it was
        // closed) is not waited for.
        if (played.size() > 2 * frame)
            played.erase(played.begin(), played.begin() + long(played.size() - 2 * frame));
        const std::size_t have = std::min(frame, played.size());
        std::copy_n(played.begin(), have, far.begin());
        std::fill(far.begin() + long(have), far.end(), 0);
        played.erase(played.begin(), played.begin() + long(have));
        speex_echo_cancellation(echo, near.data(), far.data(), out.data());
    } else {
        out = near;
    }
    speex_preprocess_run(preprocess, out.data());
    cleaned.insert(cleaned.end(), out.begin(), out.end());
}

} // namespace korvex
