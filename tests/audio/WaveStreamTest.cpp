// Wave files and conversions: PCM, ADPCM and MP3 round trips, format completion, resampling, the copy thread.
#include "ConversionStream.h"
#include "TFWaveO.h"
#include "Tone.h"
#include "WaveFileStream.h"
#include "WaveStreamFactory.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <mutex>

using namespace audio;
using audiotest::Tone;

namespace {
class WaveFiles : public ::testing::Test {
protected:
    void SetUp() override {
        // The test name is added to the process id, so each test gets its own folder.
        folder = std::filesystem::temp_directory_path() /
                 ("cw-wave-" + std::to_string(::getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(folder);
    }
    void TearDown() override { std::filesystem::remove_all(folder); }
    std::string path(const char* name) const { return (folder / name).string(); }

    // Block align is channels times bytes per sample, for example 2 × 16 / 8 = 4, and the byte
    // rate is that times the rate: 4 × 44100 = 176400.
    static TWaveFormatEx pcm(uint32_t rate, uint16_t channels, uint16_t bits) {
        TWaveFormatEx f;
        f.wFormatTag = WAVE_FORMAT_PCM;
        f.nChannels = channels;
        f.nSamplesPerSec = rate;
        f.wBitsPerSample = bits;
        f.nBlockAlign = uint16_t(channels * bits / 8);
        f.nAvgBytesPerSec = f.nBlockAlign * rate;
        return f;
    }

    // At 333 bytes, most pieces end in the middle of a sample, so the stream has to join bytes
    // across calls. Every Write must accept the whole piece, and the last one takes only what
    // remains.
    static void writeAll(TDSStream& s, const std::vector<int16_t>& samples) {
        // In odd-sized pieces, as a device would hand them over.
        const auto* bytes = reinterpret_cast<const uint8_t*>(samples.data());
        const size_t total = samples.size() * 2;
        for (size_t at = 0; at < total;) {
            const auto n = uint32_t(std::min<size_t>(333, total - at));
            ASSERT_EQ(s.Write(bytes + at, n), int64_t(n));
            at += n;
        }
    }

    // Reads in 1000-byte chunks until Read returns zero or less, and appends only the n bytes each
    // call delivered.
    static std::vector<uint8_t> readAll(TDSStream& s) {
        std::vector<uint8_t> all, chunk(1000);
        for (int64_t n; (n = s.Read(chunk.data(), uint32_t(chunk.size()))) > 0;)
            all.insert(all.end(), chunk.begin(), chunk.begin() + n);
        return all;
    }

    std::filesystem::path folder;
};
} // namespace

// One second at 8 kHz mono 16-bit is 8000 frames, or 16000 bytes. The reader must report both
// counts and give back the samples unchanged.
TEST_F(WaveFiles, PcmRoundTripKeepsEveryByteAndCountsFrames) {
    const auto tone = Tone(8000, 1000, 0.5, 8000);
    {
        TDSWaveStreamFactory factory;
        auto writer = OpenWaveWriter(factory, path("pcm.wav"), pcm(8000, 1, 16));
        ASSERT_TRUE(writer);
        writeAll(*writer, tone);
    }
    TDSWaveStreamFactory factory;
    auto reader = OpenWaveReader(factory, path("pcm.wav"));
    ASSERT_TRUE(reader);
    EXPECT_EQ(reader->Format().Fact.Frames, 8000u);
    EXPECT_EQ(reader->Size(), 16000);
    const auto bytes = readAll(*reader);
    ASSERT_EQ(bytes.size(), 16000u);
    EXPECT_EQ(audiotest::Samples(bytes.data(), bytes.size()), tone);
}

// The tag and the 4 bits are set on the target. The stored file must come out smaller than 10666
// bytes, which is a third of the 32000 bytes of the PCM data.
TEST_F(WaveFiles, CompressedRoundTripsKeepTheTone) {
    for (const uint16_t tag : {WAVE_FORMAT_ADPCM, WAVE_FORMAT_IMA_ADPCM, WAVE_FORMAT_MPEGLAYER3}) {
        SCOPED_TRACE(tag);
        const std::string file = path((std::to_string(tag) + ".wav").c_str());
        const auto tone = Tone(16000, 1000, 0.5, 16000);
        {
            // Only the tag and the bits: channels and rate come from the source.
            TDSWaveStreamFactory factory;
            factory.TargetFormat.SetTag(tag);
            factory.TargetFormat.SetBits(4);
            auto writer = OpenWaveWriter(factory, file, pcm(16000, 1, 16));
            ASSERT_TRUE(writer);
            writeAll(*writer, tone);
        }
        auto stored = TDSWaveFileStream::OpenRead(file);
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->FileFormat().wFormatTag, tag);
        EXPECT_EQ(stored->FileFormat().nChannels, 1);
        EXPECT_EQ(stored->FileFormat().nSamplesPerSec, 16000u);
        EXPECT_LT(std::filesystem::file_size(file), 16000u * 2 / 3);

        TDSWaveStreamFactory factory;
        auto reader = OpenWaveReader(factory, file);
        ASSERT_TRUE(reader);
        const auto all = readAll(*reader);
        // 16000 samples of 16 bits make at least 32000 decoded bytes. Skipping 4000 bytes (2000
        // samples) and taking 28000 measures 14000 samples.
        ASSERT_GE(all.size(), 32000u);
        // Measured past the lead-in that an MP3 encoder puts before the first sample.
        const auto samples = audiotest::Samples(all.data() + 4000, 28000);
        EXPECT_GE(reader->Format().Fact.Frames, 16000u);
        EXPECT_NEAR(audiotest::ZeroCrossingFrequency(samples, 16000), 1000, 2);
        // A sine of amplitude 0.5 has an RMS of 0.5/√2, about 0.3536.
        EXPECT_NEAR(audiotest::Rms(samples), 0.3536, 0.02);
    }
}

// A missing file, a file with no data chunk, and a text file all give no reader.
TEST_F(WaveFiles, MissingOrBrokenFilesDoNotOpen) {
    TDSWaveStreamFactory factory;
    EXPECT_FALSE(OpenWaveReader(factory, path("absent.wav")));
    // A RIFF WAVE file with a format chunk but no data chunk.
    {
        std::ofstream out(path("nodata.wav"), std::ios::binary);
        const uint8_t header[] = {'R',  'I',  'F', 'F', 28,   0,    0, 0, 'W', 'A', 'V', 'E',
                                  'f',  'm',  't', ' ', 16,   0,    0, 0, 1,   0,   1,   0,
                                  0x40, 0x1F, 0,   0,   0x80, 0x3E, 0, 0, 2,   0,   16,  0};
        out.write(reinterpret_cast<const char*>(header), sizeof header);
    }
    EXPECT_FALSE(OpenWaveReader(factory, path("nodata.wav")));
    std::ofstream(path("text.wav")) << "not a wave file";
    EXPECT_FALSE(OpenWaveReader(factory, path("text.wav")));
    // A writer into a folder that does not exist is not created.
    EXPECT_FALSE(OpenWaveWriter(factory, path("no/such/folder.wav"), pcm(8000, 1, 16)));
}

TEST_F(WaveFiles, ReaderConvertsToTheTargetFormat) {
    // 44100 Hz stereo 16-bit file, read as 8000 Hz mono 16-bit and as 48000 Hz stereo 8-bit.
    const auto tone = Tone(44100, 1000, 0.5, 44100, 2);
    {
        TDSWaveStreamFactory factory;
        auto writer = OpenWaveWriter(factory, path("cd.wav"), pcm(44100, 2, 16));
        ASSERT_TRUE(writer);
        writeAll(*writer, tone);
    }
    struct Case {
        uint32_t rate;
        uint16_t channels, bits;
    };
    for (const Case c : {Case{8000, 1, 16}, Case{48000, 2, 8}, Case{44100, 1, 16}}) {
        SCOPED_TRACE(c.rate);
        TDSWaveStreamFactory factory;
        factory.TargetFormat.SetTag(WAVE_FORMAT_PCM);
        factory.TargetFormat.SetRate(c.rate);
        factory.TargetFormat.SetChannels(c.channels);
        factory.TargetFormat.SetBits(c.bits);
        auto reader = OpenWaveReader(factory, path("cd.wav"));
        ASSERT_TRUE(reader);
        EXPECT_EQ(reader->Format().Format.Record(), pcm(c.rate, c.channels, c.bits));
        const auto bytes = readAll(*reader);
        // The expected size is one second in the target format: 8000 × 1 × 2 = 16000 bytes, 48000
        // × 2 × 1 = 96000 bytes, and 44100 × 1 × 2 = 88200 bytes.
        ASSERT_EQ(bytes.size(), size_t(c.rate) * c.channels * c.bits / 8);
        std::vector<int16_t> samples;
        // 8-bit samples are unsigned around 128. Subtracting 128 and shifting by 8 puts them on
        // the 16-bit scale before they are measured.
        if (c.bits == 8)
            for (uint8_t b : bytes)
                samples.push_back(int16_t((int(b) - 128) << 8));
        else
            samples = audiotest::Samples(bytes.data(), bytes.size());
        const auto left = audiotest::Channel(samples, c.channels, 0);
        EXPECT_NEAR(audiotest::ZeroCrossingFrequency(left, c.rate), 1000, 2);
        EXPECT_NEAR(audiotest::Rms(left), 0.3536, 0.02);
        // Exact size only when no resampling is involved.
        EXPECT_EQ(reader->Size(), c.rate == 44100 ? int64_t(bytes.size()) : -1);
    }
}

// Half a second of 440 Hz is resampled both up and down. The output must have exactly floor(from/2
// × to / from) samples: for 11025 to 16000, 5512 × 16000 / 11025 is 7999.27, so 7999 samples, or
// 15998 bytes.
TEST_F(WaveFiles, ResamplerKeepsLengthAndFrequencyBothWays) {
    struct Case {
        uint32_t from, to;
    };
    for (const Case c : {Case{8000, 48000}, Case{48000, 8000}, Case{11025, 16000}, Case{22050, 32000}}) {
        SCOPED_TRACE(std::to_string(c.from) + "->" + std::to_string(c.to));
        const auto tone = Tone(c.from, 440, 0.5, c.from / 2);
        const auto out =
            TDSConversionStream::ConvertAll(pcm(c.from, 1, 16), pcm(c.to, 1, 16),
                                            reinterpret_cast<const uint8_t*>(tone.data()), tone.size() * 2);
        ASSERT_EQ(out.size(), size_t(uint64_t(c.from / 2) * c.to / c.from) * 2);
        const auto samples = audiotest::Samples(out.data(), out.size());
        EXPECT_NEAR(audiotest::ZeroCrossingFrequency(samples, c.to), 440, 1);
        EXPECT_GT(audiotest::ToneShare(samples, c.to, 440), 0.95);
    }
}

// Three seconds at 8 kHz are written through the copy thread with a 16 kHz target. Leaving the
// scope frees the writer, and the finished file must give 48000 samples, or 96000 bytes.
TEST_F(WaveFiles, ThreadedWriterConvertsAndFinishesTheFileOnFree) {
    const auto tone = Tone(8000, 1000, 0.5, 24000);
    {
        TDSWaveStreamFactory factory;
        factory.Threaded = true;
        factory.ThreadBufferMs = 100; // smaller than the data: the writer has to wait for the thread
        factory.TargetFormat.SetRate(16000);
        auto writer = OpenWaveWriter(factory, path("threaded.wav"), pcm(8000, 1, 16));
        ASSERT_TRUE(writer);
        writeAll(*writer, tone);
    }
    TDSWaveStreamFactory factory;
    factory.Threaded = true;
    auto reader = OpenWaveReader(factory, path("threaded.wav"));
    ASSERT_TRUE(reader);
    EXPECT_EQ(reader->Format().Format.Record(), pcm(16000, 1, 16));
    const auto bytes = readAll(*reader);
    ASSERT_EQ(bytes.size(), 48000u * 2);
    EXPECT_NEAR(audiotest::ZeroCrossingFrequency(audiotest::Samples(bytes.data(), bytes.size()), 16000), 1000,
                1);
}

// While a save runs, the engine counts as open. Setting an empty name ends the save, and the file
// can then be read back with the MP3 tag.
TEST_F(WaveFiles, SaveToFileWritesMp3AndAFileThatCannotBeMadeClearsTheProperty) {
    TWaveO wave;
    wave.SetBits(TBits::_16);
    wave.SetSaveFormat(TSaveFormat::MP3);
    wave.SetSaveToFile(path("saved.wav"));
    EXPECT_EQ(wave.SaveToFile(), path("saved.wav"));
    EXPECT_TRUE(wave.IsOpen()); // a running save counts as open
    wave.SetSaveToFile("");
    auto stored = TDSWaveFileStream::OpenRead(path("saved.wav"));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->FileFormat().wFormatTag, WAVE_FORMAT_MPEGLAYER3);

    // A save into a folder that does not exist clears the property and leaves the engine closed.
    wave.SetSaveFormat(TSaveFormat::PCM);
    wave.SetSaveToFile(path("no/such/folder.wav"));
    EXPECT_EQ(wave.SaveToFile(), "");
    EXPECT_FALSE(wave.IsOpen());
}
