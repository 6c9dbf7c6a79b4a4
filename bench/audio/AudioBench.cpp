// Throughput of the speech-path containers and the resampler, and, against a running sound server,
// the loopback latency and engine CPU time of TWaveO and TWaveI.
#include "AudioBackend.h"
#include "ConversionStream.h"
#include "DataBuffer.h"
#include "StereoMixer.h"
#include "TFWaveI.h"
#include "TFWaveO.h"
#include "ThreadCpu.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <mutex>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace audio;

namespace {
TWaveFormatEx pcm16(uint32_t rate) {
    return MakeEngineFormat(*SamplesOfRate(rate), TStereo::disable, TBits::_16);
}

std::vector<uint8_t> tone(uint32_t rate, size_t frames) {
    std::vector<uint8_t> bytes(frames * 2);
    for (size_t i = 0; i < frames; ++i) {
        const auto s = int16_t(16000 * std::sin(2 * M_PI * 1000 * double(i) / rate));
        std::memcpy(bytes.data() + i * 2, &s, 2);
    }
    return bytes;
}

double cpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + t.tv_nsec / 1e9;
}
} // namespace

// One second of speech converted between the driver's and the device's rates.
static void BM_Resample(benchmark::State& state) {
    const auto from = uint32_t(state.range(0)), to = uint32_t(state.range(1));
    const auto input = tone(from, from);
    for (auto _ : state)
        benchmark::DoNotOptimize(
            TDSConversionStream::ConvertAll(pcm16(from), pcm16(to), input.data(), input.size()));
    state.SetItemsProcessed(int64_t(state.iterations()) * from);
}
BENCHMARK(BM_Resample)->Args({8000, 48000})->Args({48000, 8000})->Args({16000, 44100});

// A call recorder's step: 20 ms of received and sent speech joined and taken.
static void BM_StereoMixer(benchmark::State& state) {
    TStereoMixer mixer;
    std::vector<int16_t> frame(160, 1234);
    uint32_t bytes = 0;
    for (auto _ : state) {
        mixer.AddLeft(frame.data(), 320);
        mixer.AddRight(frame.data(), 320);
        benchmark::DoNotOptimize(mixer.Take(bytes));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * 640);
}
BENCHMARK(BM_StereoMixer);

// The pre-fill queue and the driver send queue: put one frame, get one frame, locked.
static void BM_FifoFrame(benchmark::State& state) {
    TDataBufferFIFO fifo(16384);
    std::vector<uint8_t> frame(320, 7);
    for (auto _ : state) {
        fifo.Put(frame.data(), 320, true);
        benchmark::DoNotOptimize(fifo.Get(320, true));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * 320);
}
BENCHMARK(BM_FifoFrame);

// Latency through the sound server: TWaveO plays 20 ms frames into the default sink and the default source
// (set it to that sink's monitor) is recorded, by TWaveI (second argument 0: output plus input latency) or
// by a bare capture stream with 5 ms fragments (1: output latency, plus at most those 5 ms). A click is
// written every half second; the time until it is heard is the figure. Also the CPU time of the threads.
static void BM_Loopback(benchmark::State& state) {
    if (!std::getenv("PULSE_SERVER")) {
        state.SkipWithError("no PULSE_SERVER: run bench/audio/run-loopback.sh");
        return;
    }
    constexpr uint32_t Frame = 320;
    TWaveO out;
    TWaveI in;
    for (TWaveDevice* d : {static_cast<TWaveDevice*>(&out), static_cast<TWaveDevice*>(&in)}) {
        d->SetUseDirectSound(true);
        d->SetUseWASAPI(true);
        d->SetBits(TBits::_16);
    }
    const std::vector<uint8_t> silence(Frame, 0);
    std::vector<uint8_t> click(Frame, 0);
    for (size_t i = 0; i < Frame; i += 2) {
        const int16_t v = 20000;
        std::memcpy(click.data() + i, &v, 2);
    }
    using Clock = std::chrono::steady_clock;
    // The feed lock is held across Write; the listeners never take it, as back-end events must not wait
    // for locks held around back-end calls.
    std::mutex feedLock, resultLock;
    std::atomic<int64_t> clickWritten{0}; // steady clock nanoseconds
    std::atomic<bool> clickPending{false};
    std::vector<double> latencies;
    uint64_t framesWritten = 0;
    uint64_t lost = 0;
    auto now = [] { return Clock::now().time_since_epoch().count(); };
    auto feed = [&] {
        std::lock_guard lock(feedLock);
        while (out.QueuedBytes() + int32_t(Frame) <= int32_t(2 * Frame)) {
            // A click not heard within a second counts as lost (a monitor misses the very start of play).
            if (clickPending && now() - clickWritten > int64_t(1e9) && clickPending.exchange(false))
                ++lost;
            const bool sendClick = !clickPending && framesWritten % 25 == 0 && framesWritten >= 50;
            if (sendClick)
                clickWritten = now();
            if (out.Write(sendClick ? click.data() : silence.data(), Frame) != 0)
                return;
            if (sendClick)
                clickPending = true;
            ++framesWritten;
        }
    };
    out.OnDone = [&](const void*, uint32_t) { feed(); };
    auto heard = [&](const void* data, uint32_t size) {
        const auto* s = static_cast<const int16_t*>(data);
        bool loud = false;
        for (uint32_t i = 0; i < size / 2; ++i)
            loud |= std::abs(s[i]) > 10000;
        if (loud && clickPending.exchange(false)) {
            std::lock_guard lock(resultLock);
            latencies.push_back(double(now() - clickWritten) / 1e6);
        }
    };
    in.OnData = [&](const void* data, uint32_t size) {
        heard(data, size);
        in.AddBuffer(nullptr, size);
    };
    const bool outputOnly = state.range(1) == 1;
    std::unique_ptr<platform::audio::Stream> listener;
    if (outputOnly) {
        platform::audio::StreamEvents events;
        events.Captured = heard;
        listener = platform::audio::PulseBackend()->Open(platform::audio::Direction::Capture, "",
                                                         {8000, 1, 16}, 80, events);
    }
    if (out.Open(Frame) != 0 || (outputOnly ? !listener : in.Open(Frame) != 0)) {
        state.SkipWithError("cannot open the sound server's devices");
        return;
    }
    for (int i = 0; i < 4; ++i)
        in.AddBuffer(nullptr, Frame);
    const double seconds = double(state.range(0));
    for (auto _ : state) {
        const double cpuStart = cpuSeconds();
        const auto threadsStart = bench::ThreadCpuSeconds();
        feed();
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
        const double cpu = cpuSeconds() - cpuStart;
        auto threads = bench::ThreadCpuSeconds();
        state.counters["process_cpu_percent"] = cpu * 100 / seconds;
        // The engine threads per direction; the sound server client's thread separately.
        for (const char* name : {"WaveOut", "WaveIn", "PulseAudio"})
            state.counters[std::string(name) + "_cpu_percent"] =
                (threads[name] - (threadsStart.count(name) ? threadsStart.at(name) : 0.0)) * 100 / seconds;
    }
    out.Close();
    in.Close();
    listener.reset();
    std::lock_guard lock(resultLock);
    if (latencies.empty()) {
        state.SkipWithError("no click came back: is the default source the default sink's monitor?");
        return;
    }
    std::sort(latencies.begin(), latencies.end());
    const std::string what = outputOnly ? "output" : "loopback";
    state.counters[what + "_ms_median"] = latencies[latencies.size() / 2];
    state.counters[what + "_ms_max"] = latencies.back();
    state.counters["clicks"] = double(latencies.size());
    state.counters["clicks_lost"] = double(lost);
}
BENCHMARK(BM_Loopback)
    ->Args({10, 0})
    ->Args({10, 1})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

BENCHMARK_MAIN();
