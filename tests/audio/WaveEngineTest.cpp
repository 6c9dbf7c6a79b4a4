// TWaveO and TWaveI against the test PulseAudio server: sound server and ALSA paths, device lists,
// volume, device events and the loss of a device.
#include "PulseTestServer.h"
#include "TFWaveI.h"
#include "TFWaveO.h"
#include "Tone.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <map>
#include <set>

using namespace audio;
using namespace audiotest;

namespace {
constexpr uint32_t Frame8k = 320; // 20 ms of 16-bit mono at 8000 Hz

std::vector<std::string> names(TWaveDevice& device) {
    std::vector<std::string> result;
    for (int i = 0; i < device.DeviceCount(); ++i)
        result.push_back(device.DeviceCaps(uint32_t(i)).Name);
    return result;
}

template <typename Engine> void useServer(Engine& engine, TSamples samples = TSamples::_8kHz) {
    engine.SetUseDirectSound(true);
    engine.SetUseWASAPI(true);
    engine.SetBits(TBits::_16);
    engine.SetSamples(samples);
}

// Feeds a tone to a TWaveO from its OnDone, keeping up to 16 frames queued as the main window may: a
// loaded test machine must not starve the device, or the tone gets gaps that are not the engine's.
class TonePump {
public:
    TonePump(TWaveO& out, std::vector<int16_t> tone, bool reportsChunks)
        : wave(out), samples(std::move(tone)), chunks(reportsChunks) {
        wave.OnDone = [this](const void* data, uint32_t size) {
            {
                std::lock_guard lock(mutex);
                done += size;
                if (chunks && data)
                    doneChunks.push_back(data);
                negativeSeen |= wave.QueuedBytes() < 0;
            }
            Feed();
        };
    }
    void Feed() {
        std::lock_guard lock(mutex);
        const size_t frames = samples.size() * 2 / Frame8k;
        while (next < frames &&
               (chunks ? written - done : uint64_t(wave.QueuedBytes())) + Frame8k <= 16 * Frame8k) {
            const auto* at = reinterpret_cast<const uint8_t*>(samples.data()) + next * Frame8k;
            const int rc = wave.Write(at, Frame8k);
            if (rc != 0) {
                failures.push_back(rc);
                return;
            }
            ++next;
            written += Frame8k;
        }
    }
    bool Finished() {
        std::lock_guard lock(mutex);
        return next * Frame8k == samples.size() * 2 && done == written && wave.QueuedBytes() == 0;
    }
    uint64_t Done() {
        std::lock_guard lock(mutex);
        return done;
    }

    std::recursive_mutex mutex;
    TWaveO& wave;
    std::vector<int16_t> samples;
    bool chunks;
    size_t next = 0;
    uint64_t written = 0, done = 0;
    std::vector<const void*> doneChunks;
    std::vector<int> failures;
    bool negativeSeen = false;
};

// The tone as recorded from a monitor. Strict: whole, at its frequency and level, without a gap.
// Otherwise (the plain ALSA path, whose device thread a loaded machine may starve for longer than its
// buffer): every sample arrived and the tone dominates, pauses in between allowed.
void expectTone(Recorder& recorder, double frequency, size_t expectedSamples, bool strict = true) {
    // The whole tone is in once a tenth of a second of silence has followed it.
    ASSERT_TRUE(WaitFor([&] {
        const auto all = recorder.Samples();
        size_t last = 0;
        for (size_t i = 0; i < all.size(); ++i)
            if (std::abs(all[i]) > 1000)
                last = i;
        return last > 0 && all.size() > last + 800;
    })) << "recorded "
        << recorder.Loud().size() << " of " << expectedSamples;
    const auto tone = recorder.Loud();
    // The resampling filters of the server soften the first and last few samples, and a monitor read on a
    // loaded machine may start a few milliseconds late: allow 1 %.
    const double tolerance = expectedSamples / 100.0;
    EXPECT_NEAR(double(SamplesOutsideGaps(tone, 1000, 3)), double(expectedSamples), tolerance);
    EXPECT_GT(ToneShare(tone, 8000, frequency), 0.8);
    if (!strict)
        return;
    EXPECT_NEAR(double(tone.size()), double(expectedSamples), tolerance);
    EXPECT_NEAR(ZeroCrossingFrequency(tone, 8000), frequency, 3);
    EXPECT_NEAR(Rms(tone), 0.3536, 0.03);
    EXPECT_LT(LongestQuietRun(tone, 1000), 4u) << "a gap in the played tone";
}
} // namespace

TEST(PulseDevices, ListsTheServersDevicesByDescription) {
    TWaveO out;
    useServer(out);
    const auto outputs = names(out);
    EXPECT_EQ(std::set<std::string>(outputs.begin(), outputs.end()),
              (std::set<std::string>{"CW-Speaker", "CW-Headset"}));
    EXPECT_EQ(out.DeviceCaps(out.DefaultDeviceIndex()).Name, "CW-Speaker");
    EXPECT_EQ(out.DeviceCaps(WAVE_MAPPER).Name, "Default");

    TWaveI in;
    useServer(in);
    // Monitors of output devices are no microphones.
    EXPECT_EQ(names(in), std::vector<std::string>{"CW-Microphone"});
    EXPECT_EQ(in.DefaultDeviceIndex(), 0u);
}

TEST(PulseDevices, SelectionByNameFallsBackToDefault) {
    TWaveO out;
    useServer(out);
    out.SelectDeviceByName("CW-Headset");
    EXPECT_EQ(out.DeviceName(), "CW-Headset");
    EXPECT_EQ(out.DeviceCaps(out.DeviceID()).Name, "CW-Headset");
    out.SelectDeviceByName("cw-headset"); // exact and case-sensitive
    EXPECT_EQ(out.DeviceID(), WAVE_MAPPER);
    EXPECT_EQ(out.DeviceName(), "Default");
}

TEST(PulseOutput, ToneArrivesInTheMonitorWholeAndAtItsFrequency) {
    Recorder monitor("cw_headset.monitor", 8000);
    ASSERT_TRUE(monitor.IsOpen());
    TWaveO out;
    useServer(out);
    out.SelectDeviceByName("CW-Headset");
    int opened = 0, closed = 0;
    out.OnOpen = [&] { ++opened; };
    out.OnClose = [&] { ++closed; };
    ASSERT_EQ(out.Open(Frame8k), 0);
    EXPECT_TRUE(out.NeedsStart());
    EXPECT_EQ(out.Open(Frame8k), 0); // already open: nothing changes
    EXPECT_EQ(opened, 1);

    // A null sink's monitor starts to deliver only after the sink has begun to play: lead in with silence.
    auto tone = Tone(8000, 1000, 0.5, 8000);
    tone.insert(tone.begin(), 1600, int16_t(0));
    TonePump pump(out, tone, false);
    pump.Feed();
    EXPECT_FALSE(out.NeedsStart());
    ASSERT_TRUE(WaitFor([&] { return pump.Finished(); })) << "done " << pump.Done();
    EXPECT_EQ(pump.Done(), 19200u); // every written byte was reported played, once
    EXPECT_TRUE(pump.failures.empty());
    EXPECT_FALSE(pump.negativeSeen);
    expectTone(monitor, 1000, 8000);

    EXPECT_EQ(out.Close(), 0);
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(out.Write(pump.samples.data(), Frame8k), 1); // closed
}

TEST(PulseOutput, RefusesTinyOrMissingChunks) {
    TWaveO out;
    useServer(out);
    ASSERT_EQ(out.Open(Frame8k), 0);
    const std::array<uint8_t, 17> bytes{};
    EXPECT_EQ(out.Write(bytes.data(), 16), 1);
    EXPECT_EQ(out.Write(nullptr, 320), 1);
    EXPECT_EQ(out.Write(bytes.data(), 17), 0);
    EXPECT_GE(out.QueuedBytes(), 0);
}

TEST(PulseInput, DeliversWholePeriodsOfTheSourcesTone) {
    TWaveI in;
    useServer(in, TSamples::_16kHz);
    std::mutex mutex;
    std::vector<int16_t> recorded;
    std::set<uint32_t> sizes;
    in.OnData = [&](const void* data, uint32_t size) {
        {
            std::lock_guard lock(mutex);
            sizes.insert(size);
            const auto s = Samples(data, size);
            recorded.insert(recorded.end(), s.begin(), s.end());
        }
        in.AddBuffer(nullptr, size);
    };
    ASSERT_EQ(in.Open(640), 0);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(in.AddBuffer(nullptr, 640), 0);
    ASSERT_TRUE(WaitFor([&] {
        std::lock_guard lock(mutex);
        return recorded.size() >= 16000;
    }));
    in.Close();
    std::lock_guard lock(mutex);
    EXPECT_EQ(sizes, std::set<uint32_t>{640});
    // Skip the start, where the source may still settle.
    const std::vector<int16_t> tail(recorded.end() - 8000, recorded.end());
    EXPECT_NEAR(ZeroCrossingFrequency(tail, 16000), 440, 3);
    EXPECT_GT(Rms(tail), 0.05);
    EXPECT_EQ(LongestQuietRun(tail, 100), 1u) << "a gap in the captured tone";
}

TEST(PulseEngines, EverySupportedRateOpens) {
    for (int s = int(TSamples::_8kHz); s <= int(TSamples::_48kHz); ++s) {
        const auto samples = TSamples(s);
        const uint32_t period = RateOf(samples) / 50 * 2;
        SCOPED_TRACE(RateOf(samples));
        TWaveO out;
        useServer(out, samples);
        EXPECT_EQ(out.Open(period), 0);
        EXPECT_TRUE(out.IsOpen());
        EXPECT_EQ(out.Close(), 0);
        TWaveI in;
        useServer(in, samples);
        EXPECT_EQ(in.Open(period), 0);
        EXPECT_TRUE(in.IsOpen());
        EXPECT_EQ(in.Close(), 0);
        EXPECT_FALSE(in.IsOpen());
    }
}

TEST(PulseVolume, RoundTripsAndReportsChanges) {
    TWaveO out;
    useServer(out);
    std::atomic<int> mixer{0};
    out.OnMixer = [&] { ++mixer; };
    out.SetVolume(0x3000); // while closed: applied when the stream opens
    ASSERT_EQ(out.Open(Frame8k), 0);
    EXPECT_NEAR(double(out.GetVolume() & 0xFFFF), 0x3000, 1);
    out.SetVolume(0xC000C000);
    EXPECT_NEAR(double(out.GetVolume() & 0xFFFF), 0xC000, 1);
    EXPECT_TRUE(WaitFor([&] { return mixer > 0; }));
    // A change from outside, as a volume control would make it.
    const int before = mixer;
    const std::string inputs = Pactl("list short sink-inputs");
    ASSERT_FALSE(inputs.empty());
    for (size_t at = 0; at < inputs.size();) {
        const std::string index = inputs.substr(at, inputs.find('\t', at) - at);
        Pactl("set-sink-input-volume " + index + " 50%");
        const size_t eol = inputs.find('\n', at);
        at = eol == std::string::npos ? inputs.size() : eol + 1;
    }
    EXPECT_TRUE(WaitFor([&] { return mixer > before; }));
    EXPECT_NEAR(double(out.GetVolume() & 0xFFFF), 32768, 2);

    TWaveI in;
    useServer(in);
    ASSERT_EQ(in.Open(Frame8k), 0);
    in.SetVolume(0x8000);
    EXPECT_NEAR(double(in.GetVolume() & 0xFFFF), 0x8000, 1);
}

TEST(PulseEvents, HotPlugDefaultChangeAndRemovalWhileOpen) {
    auto backend = platform::audio::PulseBackend();
    std::mutex mutex;
    std::map<platform::audio::Direction, int> changed, defaults;
    backend->SetDeviceEvents({[&](platform::audio::Direction d) {
                                  std::lock_guard lock(mutex);
                                  ++changed[d];
                              },
                              [&](platform::audio::Direction d) {
                                  std::lock_guard lock(mutex);
                                  ++defaults[d];
                              }});
    auto count = [&](auto& map, platform::audio::Direction d) {
        std::lock_guard lock(mutex);
        return map[d];
    };
    const std::string module =
        Pactl("load-module module-null-sink sink_name=cw_plug sink_properties=device.description=CW-Plug");
    ASSERT_FALSE(module.empty());
    EXPECT_TRUE(WaitFor([&] { return count(changed, platform::audio::Direction::Playback) > 0; }));

    TWaveO out;
    useServer(out);
    std::atomic<int> lost{0};
    out.OnDisconnect = [&] { ++lost; };
    out.SelectDeviceByName("CW-Plug");
    ASSERT_EQ(out.DeviceName(), "CW-Plug");
    ASSERT_NE(out.DeviceID(), WAVE_MAPPER);
    ASSERT_EQ(out.Open(Frame8k), 0);
    const auto tone = Tone(8000, 1000, 0.5, 800);
    EXPECT_EQ(out.Write(tone.data(), Frame8k), 0);

    Pactl("set-default-sink cw_headset");
    EXPECT_TRUE(WaitFor([&] { return count(defaults, platform::audio::Direction::Playback) > 0; }));
    Pactl("set-default-sink cw_speaker");

    Pactl("unload-module " + module);
    EXPECT_TRUE(WaitFor([&] { return lost > 0; }));
    EXPECT_EQ(lost, 1);
    EXPECT_EQ(out.Close(), 0);
    EXPECT_EQ(out.QueuedBytes(), 0);
    backend->SetDeviceEvents({});
}

TEST(AlsaOutput, ToneThroughThePulsePluginAndChunksComeBackInOrder) {
    // ALSA's default plays to the server's default sink: the one whose monitor is recorded, whatever
    // an earlier test on this server left behind.
    Pactl("set-default-sink cw_speaker");
    Recorder monitor("cw_speaker.monitor", 8000);
    ASSERT_TRUE(monitor.IsOpen());
    TWaveO out; // UseDirectSound off: the plain ALSA path, "default" reaches the server
    out.SetBits(TBits::_16);
    out.SelectDeviceByName("no such device");
    ASSERT_EQ(out.DeviceID(), WAVE_MAPPER);
    ASSERT_EQ(out.Open(Frame8k), 0);
    // As above: the monitor misses the very start, lead in with silence.
    auto tone = Tone(8000, 1000, 0.5, 8000);
    tone.insert(tone.begin(), 1600, int16_t(0));
    TonePump pump(out, tone, true);
    pump.Feed();
    ASSERT_TRUE(WaitFor([&] { return pump.Finished(); })) << "done " << pump.Done();
    EXPECT_TRUE(pump.failures.empty());
    ASSERT_EQ(pump.doneChunks.size(), pump.samples.size() * 2 / Frame8k);
    for (size_t i = 0; i < pump.doneChunks.size(); ++i)
        EXPECT_EQ(pump.doneChunks[i], reinterpret_cast<const uint8_t*>(pump.samples.data()) + i * Frame8k);
    expectTone(monitor, 1000, 8000, false);
    out.OnDone = nullptr;
    out.Close();
}

TEST(AlsaOutput, AllChunkSlotsInFlightAnswers7) {
    TWaveO out;
    out.SetBits(TBits::_16);
    ASSERT_EQ(out.Open(Frame8k), 0);
    // Chunks of 2 s: the first one is still being played when the seventeenth arrives.
    const auto tone = Tone(8000, 1000, 0.1, 16000);
    for (int i = 0; i < 16; ++i)
        ASSERT_EQ(out.Write(tone.data(), 32000), 0) << i;
    EXPECT_EQ(out.Write(tone.data(), 32000), 7);
    EXPECT_EQ(out.QueuedBytes(), 16 * 32000);
    EXPECT_EQ(out.Close(), 0);
    EXPECT_EQ(out.QueuedBytes(), 0);
}

TEST(AlsaInput, FillsTheCallersBuffersWithTheSourcesTone) {
    TWaveI in;
    in.SetBits(TBits::_16);
    in.SetSamples(TSamples::_16kHz);
    std::array<std::array<uint8_t, 640>, 4> buffers{};
    std::mutex mutex;
    std::vector<int16_t> recorded;
    std::set<const void*> seen;
    in.OnData = [&](const void* data, uint32_t size) {
        {
            std::lock_guard lock(mutex);
            seen.insert(data);
            const auto s = Samples(data, size);
            recorded.insert(recorded.end(), s.begin(), s.end());
        }
        in.AddBuffer(const_cast<void*>(data), size);
    };
    ASSERT_EQ(in.Open(640), 0);
    EXPECT_EQ(in.AddBuffer(nullptr, 640), 1); // the plain path needs memory
    for (auto& b : buffers)
        ASSERT_EQ(in.AddBuffer(b.data(), 640), 0);
    ASSERT_TRUE(WaitFor([&] {
        std::lock_guard lock(mutex);
        return recorded.size() >= 16000;
    }));
    in.OnData = nullptr;
    in.Close();
    std::lock_guard lock(mutex);
    std::set<const void*> ours;
    for (auto& b : buffers)
        ours.insert(b.data());
    EXPECT_EQ(seen, ours);
    const std::vector<int16_t> tail(recorded.end() - 8000, recorded.end());
    EXPECT_NEAR(ZeroCrossingFrequency(tail, 16000), 440, 3);
}

TEST(Engines, CloseWhileStreamingNeverHangsOnEitherPath) {
    // Closing while the engine thread writes from OnDone or adds buffers from OnData takes the locks
    // in the other order than the events do: repeated, it shows a lock-order fault as a hang.
    // Input records what the output plays (the sine source starts too slowly for many rounds).
    struct DefaultSource {
        DefaultSource() { Pactl("set-default-source cw_speaker.monitor"); }
        ~DefaultSource() { Pactl("set-default-source cw_mic"); }
    } monitorAsInput;
    for (const bool server : {true, false}) {
        SCOPED_TRACE(server ? "sound server" : "ALSA");
        TWaveO out;
        TWaveI in;
        out.SetUseDirectSound(server);
        in.SetUseDirectSound(server);
        out.SetBits(TBits::_16);
        in.SetBits(TBits::_16);
        const auto tone = Tone(8000, 1000, 0.5, 800);
        std::array<std::array<uint8_t, Frame8k>, 4> buffers{};
        std::atomic<int> done{0}, data{0};
        out.OnDone = [&](const void*, uint32_t) {
            ++done;
            out.Write(tone.data(), Frame8k);
        };
        in.OnData = [&](const void* d, uint32_t size) {
            ++data;
            in.AddBuffer(const_cast<void*>(d), size);
        };
        for (int round = 0; round < 8; ++round) {
            ASSERT_EQ(out.Open(Frame8k), 0);
            ASSERT_EQ(in.Open(Frame8k), 0);
            for (int i = 0; i < 3; ++i)
                out.Write(tone.data(), Frame8k);
            for (auto& b : buffers)
                in.AddBuffer(server ? nullptr : b.data(), Frame8k);
            const int doneBefore = done, dataBefore = data;
            ASSERT_TRUE(WaitFor([&] { return done > doneBefore && data > dataBefore; }));
            EXPECT_EQ(out.Close(), 0);
            EXPECT_EQ(in.Close(), 0);
            EXPECT_FALSE(out.IsOpen());
            EXPECT_EQ(out.QueuedBytes(), 0);
            EXPECT_EQ(in.QueuedBytes(), 0);
        }
    }
}
