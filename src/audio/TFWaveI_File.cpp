// TWaveI's file source: a wave file converted to the engine's format and delivered as if recorded.
#include "TFWaveI.h"

#include "TextUtil.h"
#include "WaveStreamFactory.h"

#include <cstring>
#include <filesystem>

namespace audio {

namespace {
// Read size used while counting the length of a file whose converted size is unknown.
constexpr uint32_t CountChunk = 4096;

// The file's rate as an engine rate: above 48000 is 48000, up to 8000 is 8000, other odd rates keep the
// current setting.
TSamples samplesForFile(uint32_t rate, TSamples current) {
    // For example, 96000 maps to 48 kHz and 6000 maps to 8 kHz. 44100 maps to its engine rate if
    // SamplesOfRate knows it, and otherwise keeps the current setting.
    if (rate > 48000)
        return TSamples::_48kHz;
    if (rate <= 8000)
        return TSamples::_8kHz;
    return SamplesOfRate(rate).value_or(current);
}

// The factory targets PCM with the engine's channels, rate and bits, so the reader converts the
// file into exactly what OnData expects.
TDSWaveStreamFactory readerFactory(const TWaveFormatEx& engine) {
    TDSWaveStreamFactory factory;
    factory.TargetFormat.SetTag(WAVE_FORMAT_PCM);
    factory.TargetFormat.SetChannels(engine.nChannels);
    factory.TargetFormat.SetRate(engine.nSamplesPerSec);
    factory.TargetFormat.SetBits(engine.wBitsPerSample);
    return factory;
}
} // namespace

// Device buffers may still occupy slots while the device is open, so the table is cleared only
// when it is closed.
void TWaveI::stopFile() {
    fileReader.reset();
    fileActive = false;
    if (!open)
        headers = {};
    fileLength = 0;
}

bool TWaveI::openReader() {
    fileReader = OpenWaveReader(readerFactory(Format()), loadFromFile);
    return fileReader != nullptr;
}

void TWaveI::SetLoadFromFile(const std::string& fileName) {
    std::lock_guard guard(lock);
    stopFile();
    loadFromFile = platform::Trim(fileName);
    if (loadFromFile.empty())
        return;
    std::error_code error;
    // A missing file, or an error while checking for it, clears the name without reporting
    // anything.
    if (!std::filesystem::exists(loadFromFile, error)) {
        loadFromFile.clear();
        return;
    }
    // This step runs before openReader, which builds its target from Format(). The engine settings
    // are changed first, from the file's own unconverted format.
    if (useFileFormat) {
        TDSWaveStreamFactory plain;
        if (auto file = OpenWaveReader(plain, loadFromFile)) {
            const TWaveFormatEx f = file->Format().Format.Record();
            SetStereo(f.nChannels == 1 ? TStereo::disable : TStereo::enable);
            SetSamples(samplesForFile(f.nSamplesPerSec, Samples()));
            SetBits(f.wBitsPerSample == 8 ? TBits::_8 : TBits::_16);
        }
    }
    if (!openReader()) {
        loadFromFile.clear();
        return;
    }
    startThread();
    fileBytesRead = 0;
    fileLength = fileReader->Size();
    // A negative size means the reader cannot tell the converted length in advance.
    if (fileLength < 0) {
        // The converted length is not known in advance: count it, then start again from the top.
        std::vector<uint8_t> scratch(CountChunk);
        fileLength = 0;
        for (int64_t n; (n = fileReader->Read(scratch.data(), CountChunk)) > 0;)
            fileLength += n;
        // Counting read the converted stream to its end, so a fresh reader is needed to deliver
        // from the start.
        if (!openReader()) {
            loadFromFile.clear();
            return;
        }
    }
    queued = 0;
    fileActive = true;
}

int TWaveI::addFileBuffer(void* buffer, uint32_t bytes) {
    if (!buffer)
        return 1;
    const int index = takeHeader();
    if (index < 0)
        return 7;
    std::memset(buffer, 0, bytes);
    const int64_t got = fileReader->Read(buffer, bytes);
    // At end of file (0 bytes) the call returns 1, and on a read error it returns 7. Both end the
    // file source and clear its name.
    if (got <= 0) {
        stopFile();
        loadFromFile.clear();
        return got < 0 ? 7 : 1;
    }
    fileBytesRead += got;
    headers[size_t(index)] = {buffer, uint32_t(got), true, true};
    queued += int32_t(got);
    {
        std::lock_guard ringGuard(ringLock);
        // File chunks travel through the same ring as device notices, flagged as file, so
        // deliverNotices hands them to OnData even when data is disabled.
        ring.push_back({buffer, uint32_t(got), true});
    }
    signalThread();
    return 0;
}

} // namespace audio
