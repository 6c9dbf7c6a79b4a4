// Whole calls through the audio pump on the test PulseAudio server: the devices open with the B3
// connection, the microphone's tone leaves in DATA_B3_REQ blocks, received blocks are heard on the
// speaker, the devices close two ticks after the last B3 connection; two calls, the speaker queue
// watch, every sample rate of the frame table, and a recorded call in each save format.
#include "AudioPump.h"
#include "CallsFixture.h"
#include "PulseTestServer.h"
#include "Tone.h"
#include "WaveFileStream.h"
#include "WaveStreamFactory.h"

#include <deque>
#include <set>

using namespace calls;
using namespace callstest;
using namespace audiotest;

namespace {

// The samples of a 16-bit PCM wave file (its "data" chunk).
std::vector<int16_t> WaveSamples(const std::string& path) {
    std::vector<int16_t> samples;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return samples;
    std::vector<uint8_t> bytes;
    uint8_t buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;)
        bytes.insert(bytes.end(), buffer, buffer + n);
    std::fclose(f);
    for (size_t at = 12; at + 8 <= bytes.size();) {
        const uint32_t size =
            uint32_t(bytes[at + 4] | bytes[at + 5] << 8 | bytes[at + 6] << 16 | bytes[at + 7] << 24);
        if (std::memcmp(&bytes[at], "data", 4) == 0) {
            const size_t n = std::min<size_t>(size, bytes.size() - at - 8) / 2;
            samples.resize(n);
            std::memcpy(samples.data(), &bytes[at + 8], n * 2);
            break;
        }
        at += 8 + size + (size & 1);
    }
    return samples;
}

class CallAudioTest : public CallsFixture {
protected:
    void SetUp() override {
        CallsFixture::SetUp();
        for (audio::TWaveDevice* engine :
             {static_cast<audio::TWaveDevice*>(&waveIn), static_cast<audio::TWaveDevice*>(&waveOut)}) {
            engine->SetUseDirectSound(true);
            engine->SetUseWASAPI(true);
            engine->SetBits(audio::TBits::_16);
            engine->SetSamples(audio::TSamples::_8kHz);
        }
        waveOut.SelectDeviceByName("CW-Speaker");
        waveIn.SelectDeviceByName("CW-Microphone");
        // Posted to the main thread, as the window does.
        pump.OnAudioOpened = [this](TAudioDirection which) { post(which, true); };
        pump.OnAudioClosed = [this](TAudioDirection which) { post(which, false); };
        capi.OnData = [this](uint32_t handle, const void* data, uint16_t size) {
            pump.CapiData(handle, data, size);
        };
        list.SetAudio(&pump);
    }
    void TearDown() override {
        capi.OnData = nullptr;
        waveIn.Close();
        waveOut.Close();
        list.SetAudio(nullptr);
        CallsFixture::TearDown();
    }
    void MainThreadWork() override {
        std::deque<std::pair<TAudioDirection, bool>> notices;
        {
            std::lock_guard lock(postLock);
            notices.swap(posted);
        }
        for (const auto& [which, opened] : notices) {
            opened ? pump.AudioOpened(which) : pump.AudioClosed(which);
            (opened ? openedNotices : closedNotices).insert(which);
        }
    }

    // Sends speech blocks of a tone for a call as DATA_B3_IND, one per 20 ms, dispatching meanwhile.
    void Receive(const std::vector<std::pair<uint32_t, double>>& callsAndTones, int blocks,
                 std::chrono::milliseconds pace = 20ms) {
        const bool linear = capi.LinearPCMData();
        const uint32_t rate = capi.SampleRate();
        const uint32_t samples = linear ? TAudioPump::FrameSizeForRate(rate) / 2 : rate / 50;
        auto next = std::chrono::steady_clock::now();
        for (int b = 0; b < blocks; ++b) {
            for (const auto& [ncci, frequency] : callsAndTones) {
                const auto tone =
                    Tone(rate, frequency, 0.5, samples, 1, 2 * M_PI * frequency * b * samples / rate);
                std::vector<uint8_t> block(linear ? samples * 2 : samples);
                if (linear)
                    std::memcpy(block.data(), tone.data(), block.size());
                else
                    TCapi20::EncodeSamples(tone.data(), block.data(), samples);
                received.push_back(std::move(block)); // valid until the test ends, beyond its response
                const auto& kept = received.back();
                const uint64_t address = uintptr_t(kept.data());
                std::vector<uint8_t> address64(8);
                std::memcpy(address64.data(), &address, 8);
                Inject(CapiCmd::DataB3, Join({Dword(ncci), Dword(0), Word(uint16_t(kept.size())),
                                              Word(uint16_t(b % 7)), Word(0), address64}));
            }
            // Paced by the clock; the main thread's work goes on meanwhile. After a stall of this thread
            // (a loaded machine) the pace starts again from now: a burst of late blocks would overfill
            // the speaker's queue, which a network never delivers at once either.
            next = std::max(next + pace, std::chrono::steady_clock::now());
            do {
                capi.ProcessMessages();
                MainThreadWork();
                std::this_thread::sleep_for(1ms);
            } while (std::chrono::steady_clock::now() < next);
        }
    }

    // Clears a call the way the driver does after a hang-up.
    void HangUp(uint32_t plci) {
        ASSERT_TRUE(list.HangupCall(plci));
        B3Disconnect(0x10000 | plci);
        Disconnect(plci);
        ASSERT_TRUE(DispatchUntil([&] { return !list.FindCall(plci); }));
    }

    std::vector<int16_t> DecodedSent(uint32_t ncci, size_t skipBlocks) {
        std::vector<int16_t> samples;
        size_t seen = 0;
        for (const auto& block : SentBlocks()) {
            if (block.Ncci != ncci || seen++ < skipBlocks)
                continue;
            std::vector<int16_t> decoded(block.Bytes.size());
            TCapi20::DecodeSamples(block.Bytes.data(), decoded.data(), block.Bytes.size());
            samples.insert(samples.end(), decoded.begin(), decoded.end());
        }
        return samples;
    }
    size_t SentCount(uint32_t ncci) {
        const auto blocks = SentBlocks();
        return size_t(
            std::count_if(blocks.begin(), blocks.end(), [&](const TSentBlock& b) { return b.Ncci == ncci; }));
    }

    audio::TWaveI waveIn;
    audio::TWaveO waveOut;
    TAudioPump pump{list, calldriver, waveIn, waveOut};
    std::set<TAudioDirection> openedNotices, closedNotices;
    std::deque<std::vector<uint8_t>> received;

private:
    void post(TAudioDirection which, bool opened) {
        std::lock_guard lock(postLock);
        posted.emplace_back(which, opened);
    }
    std::mutex postLock;
    std::deque<std::pair<TAudioDirection, bool>> posted;
};

TEST_F(CallAudioTest, WholeCallThroughBothDevices) {
    Recorder monitor("cw_speaker.monitor", 8000);
    ASSERT_TRUE(monitor.IsOpen());
    EXPECT_FALSE(waveOut.IsOpen());

    const uint32_t plci = ConnectedCall("200");
    const uint32_t ncci = 0x10000 | plci;
    EXPECT_TRUE(waveOut.IsOpen());
    EXPECT_TRUE(waveIn.IsOpen());
    ASSERT_TRUE(DispatchUntil([&] { return openedNotices.size() == 2; }));
    list.SelectCall(plci);

    // The source's 440 Hz leaves as companded blocks of half a frame.
    ASSERT_TRUE(DispatchUntil([&] { return SentCount(ncci) >= 60; }));
    for (const auto& block : SentBlocks())
        ASSERT_EQ(block.Bytes.size(), 160u);
    const auto sent = DecodedSent(ncci, 10);
    EXPECT_NEAR(ZeroCrossingFrequency(sent, 8000), 440, 3);

    // A 1000 Hz tone received in blocks of 160 companded bytes is played as 320-byte frames.
    // Two seconds of it, and more while a loaded machine has played less than one.
    Receive({{ncci, 1000}}, 100);
    EXPECT_EQ(pump.FrameBytes(), 320u);
    ASSERT_TRUE(WaitFor([&] {
        if (monitor.Loud().size() > 8000)
            return true;
        Receive({{ncci, 1000}}, 10);
        return false;
    }));
    const auto heard = monitor.Loud();
    EXPECT_GT(WindowsWithTone(heard, 8000, 1000), 0.8);
    EXPECT_LT(WindowsWithTone(heard, 8000, 440), 0.05) << "the microphone is not heard during a call";

    HangUp(plci);
    EXPECT_EQ(pump.OutputCloseCountdown(), 2);
    pump.Tick();
    EXPECT_TRUE(waveOut.IsOpen() && waveIn.IsOpen()) << "closed before the second tick";
    pump.Tick();
    EXPECT_FALSE(waveOut.IsOpen());
    EXPECT_FALSE(waveIn.IsOpen());
    ASSERT_TRUE(DispatchUntil([&] { return closedNotices.size() == 2; }));
}

TEST_F(CallAudioTest, TwoCallsMicrophoneToBothOnlyTheActiveHeard) {
    const std::string played = testing::TempDir() + "calls-played.wav";
    std::remove(played.c_str());
    waveOut.SetSaveToFile(played);
    const uint32_t first = ConnectedCall("200");
    list.SelectCall(first);

    const size_t b3Before = Puts(CapiCmd::ConnectB3).size();
    ASSERT_TRUE(list.DialCall("300", "100"));
    EXPECT_EQ(list.PendingDials(), 1u);
    list.HoldStatus(first, true);
    ASSERT_TRUE(DispatchUntil([&] { return !list.FindCall(0) && list.Count() == 2; }));
    const uint32_t second = LastPlci();
    BringUp(second, b3Before);
    list.SelectCall(second);
    EXPECT_EQ(list.ActiveHandle(), 0x10000 | second);

    const size_t firstBefore = SentCount(0x10000 | first), secondBefore = SentCount(0x10000 | second);
    ASSERT_TRUE(DispatchUntil([&] {
        return SentCount(0x10000 | first) > firstBefore + 20 &&
               SentCount(0x10000 | second) > secondBefore + 20;
    })) << "the microphone reaches every call with a B3 connection, held or not";

    // What the speaker is given: only the active call's 600 Hz.
    Receive({{0x10000 | first, 1000}, {0x10000 | second, 600}}, 50);
    waveOut.Close();
    const auto heard = WaveSamples(played);
    EXPECT_GT(WindowsWithTone(heard, 8000, 600, 3), 0.8);
    EXPECT_LT(WindowsWithTone(heard, 8000, 1000, 3), 0.05);

    HangUp(first);
    EXPECT_EQ(pump.OutputCloseCountdown(), 0) << "a B3 connection is left";
    std::remove(played.c_str());
    HangUp(second);
    EXPECT_EQ(pump.OutputCloseCountdown(), 2);
}

TEST_F(CallAudioTest, RecordingHoldsTheRemoteToneLeftAndTheMicrophoneRightInEverySaveFormat) {
    const uint32_t plci = ConnectedCall("200");
    const uint32_t ncci = 0x10000 | plci;
    list.SelectCall(plci);
    ASSERT_TRUE(DispatchUntil([&] { return openedNotices.size() == 2; }));
    const struct {
        audio::TSaveFormat format;
        uint16_t tag;
    } cases[] = {{audio::TSaveFormat::PCM, audio::WAVE_FORMAT_PCM},
                 {audio::TSaveFormat::ADPCM, audio::WAVE_FORMAT_ADPCM},
                 {audio::TSaveFormat::MP3, audio::WAVE_FORMAT_MPEGLAYER3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tag);
        const std::string file = testing::TempDir() + "calls-recorded-" + std::to_string(c.tag) + ".wav";
        std::remove(file.c_str());
        TCallRef call = list.FindCall(plci);
        call->StartRecording(file, audio::TSamples::_8kHz, c.format, audio::TBits::_16);
        ASSERT_TRUE(call->Recording());

        // Two seconds of the remote's 1000 Hz while the source's 440 Hz goes out, and at least as
        // much of the microphone however slowly a loaded machine captures it.
        const size_t sentBefore = SentCount(ncci);
        Receive({{ncci, 1000}}, 100);
        ASSERT_TRUE(DispatchUntil([&] { return SentCount(ncci) >= sentBefore + 100; }, 60s));
        call->StopRecording();

        auto stored = audio::TDSWaveFileStream::OpenRead(file);
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->FileFormat().wFormatTag, c.tag);
        EXPECT_EQ(stored->FileFormat().nChannels, 2);
        auto reader = audio::OpenWaveReader(audio::TDSWaveStreamFactory(), file); // MP3 decoded back
        ASSERT_TRUE(reader);
        std::vector<int16_t> frames, chunk(4096);
        for (int64_t n; (n = reader->Read(chunk.data(), uint32_t(chunk.size() * 2))) > 0;)
            frames.insert(frames.end(), chunk.begin(), chunk.begin() + n / 2);
        const auto left = Channel(frames, 2, 0), right = Channel(frames, 2, 1);
        EXPECT_GT(WindowsWithTone(left, 8000, 1000), 0.8);
        EXPECT_LT(WindowsWithTone(left, 8000, 440), 0.05);
        EXPECT_GT(WindowsWithTone(right, 8000, 440), 0.8);
        EXPECT_LT(WindowsWithTone(right, 8000, 1000), 0.05);
        std::remove(file.c_str());
    }
    HangUp(plci);
}

// The SIP stack's driver is asked for speech when the speaker runs short and told when it piles up.
class SipStackAudioTest : public CallAudioTest {
protected:
    void BeforeOpen() override { driver->SetManufacturer("KORVEX SIP"); }
    size_t Manufacturer(uint8_t function, uint32_t id) {
        size_t n = 0;
        for (const auto& m : Puts(CapiCmd::Manufacturer))
            n += m.size() > 16 && scripted::DwordAt(m, 8) == id && m[16] == function;
        return n;
    }
};

TEST_F(SipStackAudioTest, UnderrunAsksForSpeechAndOverrunIsReported) {
    const uint32_t plci = ConnectedCall("200");
    const uint32_t ncci = 0x10000 | plci;
    list.SelectCall(plci);

    // Twelve frames at once: the queue stays above three frames and the fifth such frame reports.
    Receive({{ncci, 1000}}, 12, 0ms);
    ASSERT_TRUE(DispatchUntil([&] { return Manufacturer(31, ncci) >= 1; }));

    // Nothing more arrives: the third short completion in a row asks the driver for the next frame.
    ASSERT_TRUE(DispatchUntil([&] { return Manufacturer(30, ncci) >= 1; }));
    HangUp(plci);
}

TEST_F(CallAudioTest, WithoutACallTheMicrophoneIsHeardAndSilenceKeepsTheSpeakerRunning) {
    Recorder monitor("cw_speaker.monitor", 8000);
    pump.OpenOutput(320);
    pump.OpenInput(320);
    ASSERT_TRUE(DispatchUntil([&] { return openedNotices.size() == 2; }));
    ASSERT_TRUE(WaitFor([&] { return WindowsWithTone(monitor.Samples(), 8000, 440) > 0; }));
    const auto heard = monitor.Samples();
    // The test server's sine source delivers in bursts, so only the tone is checked, not its pacing.
    EXPECT_GT(WindowsWithTone(heard, 8000, 440), 0.5);
    EXPECT_TRUE(SentBlocks().empty());
    pump.ScheduleClose();
    pump.Tick();
    pump.Tick();
    EXPECT_FALSE(waveOut.IsOpen());
}

// The SIP stack's driver answers a short speaker with speech of its own, not with the client's silence
// block, so the frames played are only the received ones.
TEST_F(SipStackAudioTest, EveryRateOfTheFrameTable) {
    const std::vector<std::pair<uint16_t, uint32_t>> table{
        {8000, 320}, {11025, 416}, {16000, 640}, {22050, 864}, {32000, 1280}, {44100, 1760}, {48000, 1920}};
    EXPECT_EQ(TAudioPump::FrameSizeForRate(12000), 320u);
    for (const auto& [rate, frame] : table) {
        SCOPED_TRACE(rate);
        EXPECT_EQ(TAudioPump::FrameSizeForRate(rate), frame);
        // The SIP stack confirms linear speech at the rate.
        Inject(CapiCmd::Manufacturer,
               Join({Dword(1), {'K', 'O', 'R', 'V', 5, 3, 1, uint8_t(rate), uint8_t(rate >> 8)}}),
               CapiSub::Conf);
        ASSERT_TRUE(DispatchUntil([&] { return capi.SampleRate() == rate && capi.LinearPCMData(); }));
        const auto samples = *audio::SamplesOfRate(rate);
        waveIn.SetSamples(samples);
        waveOut.SetSamples(samples);
        pump.CreateBuffers();
        EXPECT_EQ(pump.OutputArena().Capacity(), 16 * frame);
        EXPECT_EQ(pump.PrefillQueue().Capacity(), 4 * frame);

        const uint32_t plci = ConnectedCall("200");
        const uint32_t ncci = 0x10000 | plci;
        list.SelectCall(plci);
        EXPECT_EQ(waveIn.Period(), frame);
        EXPECT_EQ(waveOut.Period(), frame);
        // Linear frames leave as they are, in the client's blocks.
        ASSERT_TRUE(DispatchUntil([&] { return SentCount(ncci) >= 5; }));
        Receive({{ncci, 1000}}, 5);
        EXPECT_EQ(pump.FrameBytes(), frame);
        HangUp(plci);
        pump.Tick();
        pump.Tick();
        DispatchUntil([] { return true; });
    }
}

} // namespace
