// Helpers of the tests against the test PulseAudio server: pactl commands, waiting for a condition,
// and a recorder of a source (a null sink's monitor) through the sound server.
#pragma once

#include "AudioBackend.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace audiotest {

// Output of a pactl command (the server comes from PULSE_SERVER).
inline std::string Pactl(const std::string& arguments) {
    std::string out;
    if (FILE* p = ::popen(("pactl " + arguments + " 2>&1").c_str(), "r")) {
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, p))
            out += buffer;
        ::pclose(p);
    }
    while (!out.empty() && (out.back() == '\n' || out.back() == ' '))
        out.pop_back();
    return out;
}

// Waits for a condition; the limit only keeps a broken run from hanging, it is not a timing check.
inline bool WaitFor(const std::function<bool()>& condition,
                    std::chrono::seconds limit = std::chrono::seconds(20)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// Records 16-bit mono from a source of the test server.
class Recorder {
public:
    Recorder(const std::string& source, uint32_t rate) {
        platform::audio::StreamEvents events;
        events.Captured = [this](const void* data, uint32_t bytes) {
            std::lock_guard lock(mutex);
            const auto* s = static_cast<const int16_t*>(data);
            samples.insert(samples.end(), s, s + bytes / 2);
        };
        stream = platform::audio::PulseBackend()->Open(platform::audio::Direction::Capture, source,
                                                       {rate, 1, 16}, rate / 50 * 2, events);
    }
    bool IsOpen() const { return stream != nullptr; }
    std::vector<int16_t> Samples() {
        std::lock_guard lock(mutex);
        return samples;
    }
    // Samples from the first to the last one louder than the threshold.
    std::vector<int16_t> Loud(int threshold = 1000) {
        auto all = Samples();
        size_t first = all.size(), last = 0;
        for (size_t i = 0; i < all.size(); ++i)
            if (std::abs(all[i]) > threshold) {
                first = std::min(first, i);
                last = i;
            }
        if (first >= all.size())
            return {};
        return {all.begin() + long(first), all.begin() + long(last) + 1};
    }

private:
    std::mutex mutex;
    std::vector<int16_t> samples;
    std::unique_ptr<platform::audio::Stream> stream;
};

// Longest run of samples quieter than the limit: a gap in a tone shows up as a long quiet run.
inline size_t LongestQuietRun(const std::vector<int16_t>& s, int limit) {
    size_t longest = 0, run = 0;
    for (int16_t x : s) {
        run = std::abs(x) < limit ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    return longest;
}

// Samples outside quiet runs longer than `longest`: what was played, whatever pauses came in between.
inline size_t SamplesOutsideGaps(const std::vector<int16_t>& s, int limit, size_t longest) {
    size_t count = 0, run = 0;
    for (int16_t x : s) {
        if (std::abs(x) < limit) {
            ++run;
            continue;
        }
        count += (run > longest ? 0 : run) + 1;
        run = 0;
    }
    return count;
}

} // namespace audiotest
