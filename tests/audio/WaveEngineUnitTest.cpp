// The engines without a sound device: refused writes, the file source of TWaveI and its format rules.
#include "TFWaveI.h"
#include "TFWaveO.h"
#include "Tone.h"
#include "WaveStreamFactory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <condition_variable>
#include <filesystem>
#include <fstream>

using namespace audio;

namespace {
class FileSource : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes that run at the same time from sharing one folder;
        // each test of the fixture gets a new folder and TearDown deletes it with everything in
        // it.
        folder = std::filesystem::temp_directory_path() / ("cw-filesource-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    // Writes 0.1-second or longer 1000 Hz tones as wave files. The source format is always 16-bit
    // because Tone yields int16_t samples, and `bits` only reaches the factory's target format,
    // which sets the sample size of the stored file.
    std::string makeFile(const char* name, uint32_t rate, uint16_t channels, uint16_t bits, size_t frames) {
        const std::string file = (folder / name).string();
        TWaveFormatEx f;
        f.wFormatTag = WAVE_FORMAT_PCM;
        f.nChannels = channels;
        f.nSamplesPerSec = rate;
        f.wBitsPerSample = 16;
        f.nBlockAlign = uint16_t(channels * 2);
        f.nAvgBytesPerSec = f.nBlockAlign * rate;
        TDSWaveStreamFactory factory;
        factory.TargetFormat.SetBits(bits);
        auto writer = OpenWaveWriter(factory, file, f);
        const auto tone = audiotest::Tone(rate, 1000, 0.5, frames, channels);
        writer->Write(tone.data(), uint32_t(tone.size() * 2));
        return file;
    }

    std::filesystem::path folder;
};
} // namespace

// With no device and no file open, both engines refuse input: Write returns 1 for any size,
// nothing is queued, and AddBuffer returns 1 whether or not it is given a buffer.
TEST(WaveEngineRules, ClosedOrTinyWritesAreRefused) {
    TWaveO out;
    const uint8_t bytes[64] = {};
    EXPECT_EQ(out.Write(bytes, 64), 1); // not open
    EXPECT_EQ(out.Write(bytes, 16), 1);
    EXPECT_EQ(out.QueuedBytes(), 0);
    EXPECT_TRUE(out.NeedsStart());
    TWaveI in;
    EXPECT_EQ(in.AddBuffer(nullptr, 0), 1);
    EXPECT_EQ(in.AddBuffer(const_cast<uint8_t*>(bytes), 64), 1); // not open, no file
}

// The default is 8 kHz mono 8-bit. After the changes, the block align is 2 channels times 2 bytes,
// which is 4, and 22050 times 4 gives 88200 bytes per second.
TEST(WaveEngineRules, FormatFollowsTheProperties) {
    TWaveO out;
    EXPECT_EQ(out.Format(), MakeEngineFormat(TSamples::_8kHz, TStereo::disable, TBits::_8));
    out.SetBits(TBits::_16);
    out.SetStereo(TStereo::enable);
    out.SetSamples(TSamples::_22kHz);
    EXPECT_EQ(out.Format().nChannels, 2);
    EXPECT_EQ(out.Format().nSamplesPerSec, 22050u);
    EXPECT_EQ(out.Format().nBlockAlign, 4);
    EXPECT_EQ(out.Format().nAvgBytesPerSec, 88200u);
    EXPECT_EQ(out.DeviceMixRate(), TSamples::_0kHz); // only the sound server path knows a mix rate
}

TEST_F(FileSource, TakesTheFilesFormatWhenAsked) {
    struct Case {
        uint32_t rate;
        uint16_t channels, bits;
        TSamples samples;
        TStereo stereo;
        TBits bitsProperty;
    };
    // Samples starts at 32 kHz. A file rate outside the table moves to a table rate (96000 to 48
    // kHz, 6000 to 8 kHz), except 12000, which leaves the 32 kHz set before.
    const Case cases[] = {
        {44100, 2, 8, TSamples::_44kHz, TStereo::enable, TBits::_8},
        {12000, 1, 16, TSamples::_32kHz, TStereo::disable, TBits::_16}, // odd rate keeps Samples
        {96000, 1, 16, TSamples::_48kHz, TStereo::disable, TBits::_16},
        {6000, 1, 16, TSamples::_8kHz, TStereo::disable, TBits::_16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rate);
        // Each case writes a tenth of a second of frames over the same file name.
        const std::string file = makeFile("format.wav", c.rate, c.channels, c.bits, c.rate / 10);
        TWaveI in;
        in.SetSamples(TSamples::_32kHz);
        in.SetUseFileFormat(true);
        // The spaces around the name are dropped, as the next check shows.
        in.SetLoadFromFile("  " + file + " ");
        EXPECT_EQ(in.LoadFromFile(), file);
        EXPECT_TRUE(in.FileActive());
        EXPECT_TRUE(in.IsOpen());
        EXPECT_EQ(in.Samples(), c.samples);
        EXPECT_EQ(in.Stereo(), c.stereo);
        EXPECT_EQ(in.Bits(), c.bitsProperty);
    }
}

// The file, converted, gives 8000 samples, or 16000 bytes, which fill 50 buffers of 320 bytes. The
// four queued buffers go round, 46 re-adds return 0, and the last 4 return 1 once the file is used
// up.
TEST_F(FileSource, DeliversTheConvertedFileAndEndsWithResult1) {
    // One second at 16 kHz, played into an 8 kHz 16-bit mono engine: 16000 bytes in 320-byte buffers.
    const std::string file = makeFile("speech.wav", 16000, 1, 16, 16000);
    TWaveI in;
    in.SetBits(TBits::_16);
    in.SetLoadFromFile(file);
    ASSERT_TRUE(in.FileActive());
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<int16_t> delivered;
    std::vector<int> results;
    // As the main window does: each delivered buffer goes back to the engine from OnData.
    in.OnData = [&](const void* data, uint32_t size) {
        // The test's lock also holds this back until the first four buffers are in.
        std::lock_guard lock(mutex);
        const auto s = audiotest::Samples(data, size);
        const int rc = in.AddBuffer(const_cast<void*>(data), 320);
        delivered.insert(delivered.end(), s.begin(), s.end());
        results.push_back(rc);
        changed.notify_all();
    };
    std::array<std::array<uint8_t, 320>, 4> buffers{};
    // The lock is held while the four buffers are added, so OnData cannot re-add one before all
    // four are queued; wait_for releases it.
    std::unique_lock lock(mutex);
    for (auto& b : buffers)
        ASSERT_EQ(in.AddBuffer(b.data(), 320), 0);
    ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(20), [&] {
        return std::count(results.begin(), results.end(), 1) == 4;
    })) << delivered.size();
    EXPECT_EQ(delivered.size(), 8000u);
    EXPECT_EQ(std::count(results.begin(), results.end(), 0), 50 - 4);
    // At the end of the file the engine clears the file name and stops reading.
    EXPECT_EQ(in.LoadFromFile(), "");
    EXPECT_FALSE(in.FileActive());
    EXPECT_NEAR(audiotest::ZeroCrossingFrequency(delivered, 8000), 1000, 2);
    // The lambda captures locals declared after `in`, and those are destroyed before it. Clearing
    // the handler leaves `in` with no reference to them.
    in.OnData = nullptr;
}

// A missing file and a four-byte file holding only "RIFF" are both refused: the property is
// cleared rather than kept.
TEST_F(FileSource, MissingOrBrokenFilesAreDropped) {
    TWaveI in;
    in.SetLoadFromFile((folder / "absent.wav").string());
    EXPECT_EQ(in.LoadFromFile(), "");
    std::ofstream((folder / "broken.wav").string()) << "RIFF";
    in.SetLoadFromFile((folder / "broken.wav").string());
    EXPECT_EQ(in.LoadFromFile(), "");
    EXPECT_FALSE(in.FileActive());
}
