// The sound devices in the user's hands on the test PulseAudio server, during a call on the scripted
// driver: choosing another speaker moves the call's sound there, losing the speaker in use moves it to
// the default, the volume both ways between the phone and the server, and the microphone closed and
// opened again by hand.
#include "AudioPump.h"
#include "PhoneFixture.h"
#include "PulseTestServer.h"
#include "TFCapi20.h"
#include "Tone.h"

#include <list>

using namespace phonetest;
using namespace audiotest;

namespace {

class PhoneSoundTest : public PhoneCallsTest {
protected:
    void SetUp() override {
        settings.WaveOut = "CW-Speaker";
        settings.WaveIn = "CW-Microphone";
        settings.SampleRate = 8000;
        PhoneCallsTest::SetUp();
        recorder.Volumes = &volumes;
        Offer(0x101, "555");
        ASSERT_TRUE(phone->AcceptCall(0x101, lastNumber, {}));
        Indicate(scripted::ConnectActiveIndication(++lastNumber, 0x101));
        Indicate(scripted::ConnectB3ActiveIndication(++lastNumber, ncci));
        phone->SelectCall(ncci); // the window makes the answered call current
    }
    void TearDown() override {
        phone->CloseAll();
        PhoneCallsTest::TearDown();
    }
    // The far end speaks a tone for a while: DATA_B3_IND every 20 ms, the phone's notices handled.
    void FarEndSpeaks(std::chrono::milliseconds length) {
        const double frequency = 1000;
        const uint32_t samples = 160;
        auto next = std::chrono::steady_clock::now();
        const auto end = next + length;
        while (next < end) {
            const auto tone = Tone(8000, frequency, 0.5, samples, 1, 2 * M_PI * frequency * phase / 8000.0);
            phase += samples;
            const bool linear = phone->Capi().LinearPCMData();
            std::vector<uint8_t>& block = blocks.emplace_back(linear ? 2 * samples : samples);
            if (linear)
                std::memcpy(block.data(), tone.data(), block.size());
            else
                TCapi20::EncodeSamples(tone.data(), block.data(), samples);
            const uint64_t address = uintptr_t(block.data());
            scripted::Message address64(8);
            std::memcpy(address64.data(), &address, 8);
            driver->Inject({scripted::MakeMessage(
                1, 0x86, 0x82, ++lastNumber,
                scripted::Join({scripted::Dword(ncci), scripted::Dword(0), scripted::Word(uint16_t(samples)),
                                scripted::Word(uint16_t(phase / samples % 7)), scripted::Word(0),
                                address64}))});
            next = std::max(next + std::chrono::milliseconds(20), std::chrono::steady_clock::now());
            HandNoticesUntil([&] { return std::chrono::steady_clock::now() >= next; });
        }
    }
    // The far end keeps speaking until the condition holds; the limit only keeps a broken run from
    // hanging (the test server's monitors and source deliver in bursts).
    template <typename Condition> bool SpeakUntil(Condition done) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!done() && std::chrono::steady_clock::now() < end)
            FarEndSpeaks(std::chrono::milliseconds(100));
        return done();
    }
    static size_t LoudSince(Recorder& at, size_t from) {
        const auto all = at.Samples();
        return size_t(std::count_if(all.begin() + long(std::min(from, all.size())), all.end(),
                                    [](int16_t x) { return std::abs(x) > 1000; }));
    }
    // The share of the recording's loud windows that carry the far end's tone.
    static double Heard(Recorder& at, size_t from) {
        const auto all = at.Samples();
        return WindowsWithTone({all.begin() + long(std::min(from, all.size())), all.end()}, 8000, 1000, 5);
    }
    size_t DataRequests() const {
        size_t n = 0;
        for (const auto& m : driver->Puts())
            n += scripted::CommandOf(m) == 0x86 && scripted::SubcommandOf(m) == 0x80;
        return n;
    }

    const uint32_t ncci = 0x10101;
    uint64_t phase = 0;
    std::list<std::vector<uint8_t>> blocks; // the driver's memory for each block, valid to the end
    std::vector<std::pair<int, uint16_t>> volumes;
};

TEST_F(PhoneSoundTest, ChosenSpeakerTakesTheCallAndALostOneGivesItToTheDefault) {
    Recorder speaker("cw_speaker.monitor", 8000), headset("cw_headset.monitor", 8000);
    ASSERT_TRUE(speaker.IsOpen() && headset.IsOpen());
    ASSERT_TRUE(SpeakUntil([&] { return LoudSince(speaker, 0) > 8000; }));
    EXPECT_GT(Heard(speaker, 0), 0.8);

    settings.WaveOut = "CW-Headset";
    phone->ReselectDevice(calls::AudioOutput);
    EXPECT_EQ(phone->DeviceName(calls::AudioOutput), "CW-Headset");
    ASSERT_TRUE(SpeakUntil([&] { return LoudSince(headset, 0) > 8000; }))
        << "the call moved to the chosen device";
    EXPECT_GT(Heard(headset, 0), 0.8);
    size_t mark = speaker.Samples().size();
    FarEndSpeaks(std::chrono::milliseconds(1000));
    EXPECT_EQ(LoudSince(speaker, mark), 0u) << "and left the old one";

    // A device that goes away mid-call: the call goes on, on the default device.
    const std::string module =
        Pactl("load-module module-null-sink sink_name=cw_extra sink_properties=device.description=CW-Extra");
    ASSERT_TRUE(WaitFor(std::function<bool()>([&] {
        const auto names = phone->DeviceNames(calls::AudioOutput);
        return std::find(names.begin(), names.end(), "CW-Extra") != names.end();
    })));
    settings.WaveOut = "CW-Extra";
    phone->ReselectDevice(calls::AudioOutput);
    FarEndSpeaks(std::chrono::milliseconds(500));
    mark = speaker.Samples().size();
    Pactl("unload-module " + module);
    ASSERT_TRUE(SpeakUntil([&] { return LoudSince(speaker, mark) > 8000; }))
        << "the default speaker took over";
    EXPECT_GT(Heard(speaker, mark), 0.8);
    EXPECT_TRUE(phone->DeviceOpen(calls::AudioOutput));
    EXPECT_EQ(phone->ShownCalls(), std::vector<uint32_t>{ncci}) << "the call and its speech path stay";
}

TEST_F(PhoneSoundTest, VolumeGoesBothWaysAndTheMicrophoneButtonStopsAndRestartsSpeech) {
    ASSERT_TRUE(phone->DeviceOpen(calls::AudioOutput));
    phone->SetVolume(calls::AudioOutput, 0x8000);
    EXPECT_TRUE(WaitFor(std::function<bool()>([&] {
        return Pactl("list sink-inputs").find(" 50% ") != std::string::npos;
    }))) << Pactl("list sink-inputs");
    EXPECT_NEAR(phone->Volume(calls::AudioOutput), 0x8000, 0x200);

    // Changed on the server: the phone says so.
    const std::string list = Pactl("list short sink-inputs");
    volumes.clear();
    Pactl("set-sink-input-volume " + list.substr(0, list.find('\t')) + " 25%");
    ASSERT_TRUE(SpeakUntil([&] { return !volumes.empty(); }));
    EXPECT_EQ(volumes.back().first, calls::AudioOutput);
    EXPECT_NEAR(volumes.back().second, 0x4000, 0x200);

    // The microphone closed by hand sends nothing to the far end; opened again, speech flows again.
    ASSERT_TRUE(SpeakUntil([&] { return DataRequests() > 20; })) << "the microphone's speech goes out";
    phone->ToggleDevice(calls::AudioInput);
    EXPECT_FALSE(phone->DeviceOpen(calls::AudioInput));
    FarEndSpeaks(std::chrono::milliseconds(300));
    const size_t quiet = DataRequests();
    FarEndSpeaks(std::chrono::milliseconds(1000));
    EXPECT_EQ(DataRequests(), quiet);
    phone->ToggleDevice(calls::AudioInput);
    EXPECT_TRUE(SpeakUntil([&] { return DataRequests() > quiet + 20; }));
}

} // namespace
