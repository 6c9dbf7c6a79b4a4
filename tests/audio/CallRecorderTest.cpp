// The call recorder on its own: both sides interleaved in step, the microphone alone written in steps
// with a silent left channel, short pieces ignored, a file that cannot be made.
#include "CallRecorder.h"
#include "Tone.h"
#include "WaveFileStream.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace audio;
using audiotest::Tone;

namespace {

class CallRecorderTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder = std::filesystem::temp_directory_path() /
                 ("cw-recorder-" + std::to_string(::getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(folder);
    }
    void TearDown() override { std::filesystem::remove_all(folder); }
    std::string path(const char* name) const { return (folder / name).string(); }

    // Frames of 20 ms at 8 kHz, as the speech path hands them over.
    static constexpr size_t Frame = 160;
    void feed(TRecordChannel channel, const std::vector<int16_t>& tone, size_t frame) {
        recorder.Record(channel, tone.data() + frame * Frame, Frame * 2);
    }

    // The interleaved 16-bit samples of a stored two-channel file.
    static std::vector<int16_t> stored(const std::string& file) {
        auto reader = TDSWaveFileStream::OpenRead(file);
        if (!reader || reader->Format().Format.Record().nChannels != 2)
            return {};
        std::vector<int16_t> all, chunk(4096);
        for (int64_t n; (n = reader->Read(chunk.data(), uint32_t(chunk.size() * 2))) > 0;)
            all.insert(all.end(), chunk.begin(), chunk.begin() + n / 2);
        return all;
    }

    std::filesystem::path folder;
    TCallRecorder recorder;
};

} // namespace

TEST_F(CallRecorderTest, BothSidesAreInterleavedInStepReceivedLeftSentRight) {
    const auto remote = Tone(8000, 1000, 0.5, 50 * Frame), local = Tone(8000, 440, 0.3, 50 * Frame);
    ASSERT_TRUE(recorder.Start(path("both.wav")));
    EXPECT_TRUE(recorder.Recording());
    EXPECT_EQ(recorder.FileName(), path("both.wav"));
    for (size_t f = 0; f < 50; ++f) {
        feed(TRecordChannel::Left, remote, f);
        recorder.Record(TRecordChannel::Right, local.data(), 62); // not a speech frame: ignored
        feed(TRecordChannel::Right, local, f);
    }
    recorder.Stop();
    EXPECT_FALSE(recorder.Recording());
    EXPECT_EQ(recorder.FileName(), "");

    const auto frames = stored(path("both.wav"));
    ASSERT_EQ(frames.size(), 2 * 50 * Frame);
    EXPECT_EQ(audiotest::Channel(frames, 2, 0), remote);
    EXPECT_EQ(audiotest::Channel(frames, 2, 1), local);
}

TEST_F(CallRecorderTest, MicrophoneAloneIsWrittenInStepsWithASilentLeftChannel) {
    // Ten seconds of microphone speech and nothing received.
    const auto local = Tone(8000, 440, 0.3, 500 * Frame);
    ASSERT_TRUE(recorder.Start(path("alone.wav")));
    for (size_t f = 0; f < 500; ++f)
        feed(TRecordChannel::Right, local, f);
    recorder.Stop();

    // A step is released once the right side holds more than 80 % of the mixer (21 frames, 3360
    // samples); what is short of a step when the recording stops is not written.
    const size_t step = 21 * Frame;
    const auto frames = stored(path("alone.wav"));
    ASSERT_EQ(frames.size(), 2 * step * (500 / 21));
    const auto left = audiotest::Channel(frames, 2, 0);
    EXPECT_TRUE(std::all_of(left.begin(), left.end(), [](int16_t s) { return s == 0; }));
    const auto right = audiotest::Channel(frames, 2, 1);
    EXPECT_TRUE(std::equal(right.begin(), right.end(), local.begin()));
}

TEST_F(CallRecorderTest, StartingAgainFinishesTheFirstFileAndAFileThatCannotBeMadeStopsRecording) {
    const auto tone = Tone(8000, 1000, 0.5, 10 * Frame);
    ASSERT_TRUE(recorder.Start(path("first.wav")));
    for (size_t f = 0; f < 10; ++f) {
        feed(TRecordChannel::Left, tone, f);
        feed(TRecordChannel::Right, tone, f);
    }
    ASSERT_TRUE(recorder.Start(path("second.wav")));
    EXPECT_EQ(stored(path("first.wav")).size(), 2 * 10 * Frame);

    EXPECT_FALSE(recorder.Start(path("no/such/folder.wav")));
    EXPECT_FALSE(recorder.Recording());
    EXPECT_EQ(recorder.FileName(), "");
    feed(TRecordChannel::Left, tone, 0); // nothing to write into
    EXPECT_TRUE(std::filesystem::exists(path("second.wav")));
}
