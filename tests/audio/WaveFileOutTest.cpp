// TWaveFileOut against the test PulseAudio server: the shipped ring tones, the end of a file and its
// replay, a file's own format on the device, stopping while playing, and files that cannot be read.
#include "WaveFileOut.h"
#include "ProgramPath.h"
#include "PulseTestServer.h"
#include "Tone.h"
#include "WaveStreamFactory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>

using namespace audio;
using namespace audiotest;

namespace {
const std::string Resources = platform::ProgramFolder();

class WaveFileOut : public ::testing::Test {
protected:
    void SetUp() override {
        folder = std::filesystem::temp_directory_path() / ("cw-fileout-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    // As the main window sets it up: the default device, open and close counted.
    void setUp(TWaveFileOut& player, bool server) {
        player.SetUseDirectSound(server);
        player.SetDeviceID(WAVE_MAPPER);
        player.OnOpen = [this] { ++opened; };
        player.OnClose = [this] { ++closed; };
    }

    // 16-bit PCM: a lead-in of silence (a null sink's monitor misses the start of a play), then a tone.
    std::string makeFile(const char* name, uint32_t rate, uint16_t channels, size_t silence, size_t frames) {
        const std::string file = (folder / name).string();
        TWaveFormatEx f{WAVE_FORMAT_PCM, channels, rate, rate * channels * 2u, uint16_t(channels * 2), 16, 0};
        auto writer = OpenWaveWriter({}, file, f);
        auto samples = Tone(rate, 1000, 0.5, frames, channels);
        samples.insert(samples.begin(), silence * channels, int16_t(0));
        writer->Write(samples.data(), uint32_t(samples.size() * 2));
        return file;
    }

    std::filesystem::path folder;
    std::atomic<int> opened{0}, closed{0};
};

// Waits until the recorded sound has been followed by a tenth of a second of silence.
bool waitForSilenceAfterSound(Recorder& monitor) {
    return WaitFor([&] {
        const auto all = monitor.Samples();
        size_t last = 0;
        for (size_t i = 0; i < all.size(); ++i)
            if (std::abs(all[i]) > 1000)
                last = i;
        return last > 0 && all.size() > last + 800;
    });
}

// Share of the given frequencies in the sound, over its loudest tenths of a second only: pauses and the
// edges of short beeps would count against the tone otherwise.
double soundingShare(const std::vector<int16_t>& s, const std::vector<double>& frequencies) {
    std::vector<std::vector<int16_t>> windows;
    double loudest = 0;
    for (size_t at = 0; at + 800 <= s.size(); at += 800) {
        windows.emplace_back(s.begin() + long(at), s.begin() + long(at) + 800);
        loudest = std::max(loudest, Rms(windows.back()));
    }
    double sum = 0;
    int counted = 0;
    for (const auto& window : windows) {
        if (Rms(window) < 0.7 * loudest)
            continue;
        for (double f : frequencies)
            sum += ToneShare(window, 8000, f);
        ++counted;
    }
    return counted > 0 ? sum / counted : 0;
}

// Lengths of the audible stretches between pauses of more than a tenth of a second (8 kHz).
std::vector<size_t> bursts(const std::vector<int16_t>& s) {
    std::vector<size_t> lengths;
    size_t start = 0, lastLoud = 0;
    bool in = false;
    for (size_t i = 0; i < s.size(); ++i) {
        if (std::abs(s[i]) <= 1000)
            continue;
        if (in && i - lastLoud > 800) {
            lengths.push_back(lastLoud + 1 - start);
            in = false;
        }
        if (!in) {
            start = i;
            in = true;
        }
        lastLoud = i;
    }
    if (in)
        lengths.push_back(lastLoud + 1 - start);
    return lengths;
}

// A sample recorded after the first `from` ones is audible.
bool heardSince(Recorder& monitor, size_t from) {
    const auto all = monitor.Samples();
    for (size_t i = from; i < all.size(); ++i)
        if (std::abs(all[i]) > 1000)
            return true;
    return false;
}
} // namespace

TEST_F(WaveFileOut, ShippedRingTonesPlayToTheirEndOnTheDefaultDevice) {
    struct Case {
        const char* file;
        std::vector<double> frequencies;
        size_t burstSamples; // two bursts 0.2 s apart
    };
    const Case cases[] = {{"RingIn.wav", {425, 480}, 6400}, {"CallWaiting.wav", {440}, 1600}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        Recorder monitor("cw_speaker.monitor", 8000);
        ASSERT_TRUE(monitor.IsOpen());
        TWaveFileOut player;
        setUp(player, true);
        opened = closed = 0;
        ASSERT_TRUE(player.LoadFile(Resources + c.file));
        EXPECT_TRUE(player.IsLoaded());
        EXPECT_EQ(player.Format(), MakeEngineFormat(TSamples::_8kHz, TStereo::disable, TBits::_16));
        player.Play();
        ASSERT_TRUE(WaitFor([&] { return closed == 1; })) << "the play did not end by itself";
        EXPECT_EQ(opened, 1);
        EXPECT_FALSE(player.IsLoaded());
        EXPECT_FALSE(player.IsOpen());

        ASSERT_TRUE(waitForSilenceAfterSound(monitor));
        const auto tone = monitor.Loud();
        EXPECT_GT(soundingShare(tone, c.frequencies), 0.8);
        // The monitor may miss the start of the first burst; the second one is heard whole, at the file's
        // rate, before the output closes.
        const auto lengths = bursts(tone);
        ASSERT_EQ(lengths.size(), 2u);
        EXPECT_NEAR(double(lengths[1]), double(c.burstSamples), c.burstSamples * 0.03);
    }
}

TEST_F(WaveFileOut, FileEndsByItselfAndPlaysAgainFromTheTopOnEitherPath) {
    // 1000 Hz for 0.5 s after 0.2 s of silence: 11200 bytes, so the last chunk is a short one.
    const std::string file = makeFile("short.wav", 8000, 1, 1600, 4000);
    for (const bool server : {true, false}) {
        SCOPED_TRACE(server ? "sound server" : "ALSA");
        Recorder monitor("cw_speaker.monitor", 8000);
        ASSERT_TRUE(monitor.IsOpen());
        TWaveFileOut player;
        setUp(player, server);
        opened = closed = 0;
        for (int play = 1; play <= 2; ++play) {
            ASSERT_TRUE(player.LoadFile(file));
            player.Play();
            ASSERT_TRUE(WaitFor([&] { return closed == play; })) << "play " << play;
            EXPECT_FALSE(player.IsLoaded());
        }
        EXPECT_EQ(opened, 2);
        ASSERT_TRUE(waitForSilenceAfterSound(monitor));
        // Both plays heard; the monitor may miss the start of the first (a loaded machine starts its
        // stream late), the second is heard whole, its short last chunk included.
        const auto lengths = bursts(monitor.Loud());
        ASSERT_EQ(lengths.size(), 2u);
        EXPECT_NEAR(double(lengths[1]), 4000.0, 80.0);
        EXPECT_GT(soundingShare(monitor.Loud(), {1000}), 0.8);
    }
}

TEST_F(WaveFileOut, FileOf44kHzStereoOpensTheDeviceAt44kHzStereo) {
    const std::string file = makeFile("cd.wav", 44100, 2, 4410, 44100);
    TWaveFileOut player;
    setUp(player, true);
    ASSERT_TRUE(player.LoadFile(file));
    EXPECT_EQ(player.Format(), MakeEngineFormat(TSamples::_44kHz, TStereo::enable, TBits::_16));
    player.Play();
    ASSERT_TRUE(WaitFor([&] { return opened == 1; }));
    EXPECT_NE(Pactl("list sink-inputs short").find("s16le 2ch 44100Hz"), std::string::npos)
        << Pactl("list sink-inputs short");
    ASSERT_TRUE(WaitFor([&] { return closed == 1; })) << "the play did not end by itself";
}

TEST_F(WaveFileOut, StopWhilePlayingClosesAtOnceAndUnloads) {
    // Stops right after starting, once sound is heard, and by destruction while playing, on both paths:
    // the engine threads are in the middle of feeding each time.
    const std::string ring = Resources + "RingIn.wav";
    for (const bool server : {true, false}) {
        SCOPED_TRACE(server ? "sound server" : "ALSA");
        Recorder monitor("cw_speaker.monitor", 8000);
        ASSERT_TRUE(monitor.IsOpen());
        {
            TWaveFileOut player;
            setUp(player, server);
            opened = closed = 0;
            for (int round = 0; round < 6; ++round) {
                const size_t before = monitor.Samples().size();
                ASSERT_TRUE(player.LoadFile(ring));
                player.Play();
                ASSERT_TRUE(player.IsOpen());
                if (round % 2 == 1) {
                    ASSERT_TRUE(WaitFor([&] { return heardSince(monitor, before); }));
                }
                player.Stop();
                EXPECT_FALSE(player.IsOpen());
                EXPECT_FALSE(player.IsLoaded());
                EXPECT_EQ(closed, opened);
            }
            player.Stop(); // stopped twice: nothing more happens
            EXPECT_EQ(closed, 6);
            ASSERT_TRUE(player.LoadFile(ring));
            player.Play();
            ASSERT_TRUE(player.IsOpen());
        }
        EXPECT_EQ(closed, 7);
    }
}

TEST_F(WaveFileOut, DeviceLostWhilePlayingEndsThePlay) {
    const std::string module =
        Pactl("load-module module-null-sink sink_name=cw_ring sink_properties=device.description=CW-Ring");
    ASSERT_FALSE(module.empty());
    TWaveFileOut player;
    setUp(player, true);
    ASSERT_TRUE(WaitFor([&] {
        player.SelectDeviceByName("CW-Ring");
        return player.DeviceName() == "CW-Ring";
    }));
    ASSERT_TRUE(player.LoadFile(Resources + "RingIn.wav"));
    player.Play();
    ASSERT_TRUE(player.IsOpen());
    Pactl("unload-module " + module);
    ASSERT_TRUE(WaitFor([&] { return closed == 1; }));
    EXPECT_FALSE(player.IsLoaded());
    EXPECT_FALSE(player.IsOpen());
}

TEST_F(WaveFileOut, UnreadableFilesLoadAndPlayNothing) {
    std::ofstream((folder / "broken.wav").string()) << "RIFF";
    std::ofstream((folder / "text.wav").string()) << "no sound in here\n";
    const std::string files[] = {"", (folder / "missing.wav").string(), (folder / "broken.wav").string(),
                                 (folder / "text.wav").string(), folder.string()};
    TWaveFileOut player;
    setUp(player, true);
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        EXPECT_FALSE(player.LoadFile(file));
        EXPECT_FALSE(player.IsLoaded());
        player.Play();
        EXPECT_FALSE(player.IsOpen());
    }
    EXPECT_EQ(opened, 0);
}
