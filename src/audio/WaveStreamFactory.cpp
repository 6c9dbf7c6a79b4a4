// Stacks a wave file, a PCM conversion and a copy thread into one reader or writer.
#include "WaveStreamFactory.h"

#include "ConversionStream.h"
#include "Mp3WaveFile.h"
#include "ThreadStream.h"
#include "WaveFileStream.h"

namespace audio {

namespace {
// The target's defined fields over the base format's.
TWaveFormatEx merge(const TDSWaveFormat& target, const TWaveFormatEx& base) {
    // Starts from a copy of the base, so every field the target left undefined keeps the base's
    // value; only tag, channels, rate and bits are replaced. For example, a target with only Bits
    // 8 over a 2-channel 44100 Hz 16-bit base gives 2 channels, 44100 Hz, 8 bits.
    TWaveFormatEx f = base;
    const TWaveFormatEx& t = target.Record();
    if (target.Has(TDSWaveFormat::Tag))
        f.wFormatTag = t.wFormatTag;
    if (target.Has(TDSWaveFormat::Channels))
        f.nChannels = t.nChannels;
    if (target.Has(TDSWaveFormat::Rate))
        f.nSamplesPerSec = t.nSamplesPerSec;
    if (target.Has(TDSWaveFormat::Bits))
        f.wBitsPerSample = t.wBitsPerSample;
    return f;
}

// MPEG layer-3 goes to LAME; every other format to libsndfile.
std::unique_ptr<TDSStream> createFile(const std::string& fileName, const TWaveFormatEx& format) {
    // The choice depends on the tag alone, so channels, rate and bits reach either writer as they
    // were merged.
    if (format.wFormatTag == WAVE_FORMAT_MPEGLAYER3)
        return TDSMp3WaveFile::OpenWrite(fileName, format);
    return TDSWaveFileStream::OpenWrite(fileName, format);
}

// Sets all four defining fields and returns the completed record, so the dependent fields of the
// result follow from channels, rate and bits.
TWaveFormatEx pcm(uint16_t channels, uint32_t rate, uint16_t bits) {
    TDSWaveFormat f;
    f.SetTag(WAVE_FORMAT_PCM);
    f.SetChannels(channels);
    f.SetRate(rate);
    f.SetBits(bits);
    return *f.Completed();
}
// The bits value used for the second MP3 attempt in OpenSaveWriter when the caller's setting was
// 0.
constexpr uint16_t Mp3RetryBits = 16;

// A PCM target with pcmBits 0 leaves bits undefined, so merge keeps the source's. ADPCM always
// asks for 4 bits. MP3 carries mp3Setting in the bits field unchanged, even when it is 0.
TDSWaveFormat targetOf(TSaveFormat format, uint16_t mp3Setting, uint16_t pcmBits) {
    TDSWaveFormat target;
    switch (format) {
    case TSaveFormat::PCM:
        target.SetTag(WAVE_FORMAT_PCM);
        if (pcmBits != 0)
            target.SetBits(pcmBits);
        break;
    case TSaveFormat::ADPCM:
        target.SetTag(WAVE_FORMAT_ADPCM);
        target.SetBits(4);
        break;
    case TSaveFormat::MP3:
        target.SetTag(WAVE_FORMAT_MPEGLAYER3);
        target.SetBits(mp3Setting);
        break;
    }
    return target;
}
} // namespace

std::unique_ptr<TDSStream> OpenWaveReader(const TDSWaveStreamFactory& factory, const std::string& fileName) {
    auto file = TDSWaveFileStream::OpenRead(fileName);
    if (!file)
        return nullptr;
    // The file's own format, completed; it is both the conversion's input and the result when no
    // conversion is needed.
    const TWaveFormatEx delivered = *file->Format().Format.Completed();
    std::unique_ptr<TDSStream> top = std::move(file);
    // With an empty target the file's format is delivered as it is, and only the thread stage may
    // follow.
    if (!factory.TargetFormat.IsEmpty()) {
        TWaveFormatEx target = merge(factory.TargetFormat, delivered);
        // Reading converts only to PCM, so a target whose merged tag is anything else gives no
        // reader.
        if (target.wFormatTag != WAVE_FORMAT_PCM)
            return nullptr;
        // Rebuilt as a complete PCM record, so the comparison below and the conversion see
        // consistent dependent fields, not values left over from the file's format.
        target = pcm(target.nChannels, target.nSamplesPerSec, target.wBitsPerSample);
        // A conversion stage is added only when the formats differ, so a target that matches the
        // file costs nothing.
        if (!(target == delivered)) {
            top = TDSConversionStream::Create(std::move(top), TDSConversionStream::Direction::Reading,
                                              delivered, target);
            if (!top)
                return nullptr;
        }
    }
    if (factory.Threaded) {
        // Read from the top stage, so after a conversion the buffer is sized in target bytes. With
        // 176400 bytes per second and 3000 ms this gives 529200 bytes; the 64-bit product keeps
        // large buffer times from wrapping.
        const auto rate = top->Format().Format.Record().nAvgBytesPerSec;
        top = std::make_unique<TDSThreadStream>(std::move(top), TDSThreadStream::Direction::Reading,
                                                uint32_t(uint64_t(rate) * factory.ThreadBufferMs / 1000));
    }
    return top;
}

std::unique_ptr<TDSStream> OpenWaveWriter(const TDSWaveStreamFactory& factory, const std::string& fileName,
                                          const TWaveFormatEx& source) {
    // Writers take PCM only; any other source tag gives no writer.
    if (source.wFormatTag != WAVE_FORMAT_PCM)
        return nullptr;
    // The merged format tells the file what to store. The file then reports what it actually takes
    // as input.
    TWaveFormatEx fileFormat = factory.TargetFormat.IsEmpty() ? source : merge(factory.TargetFormat, source);
    auto file = createFile(fileName, fileFormat);
    if (!file)
        return nullptr;
    // The file takes PCM of its own channels and rate; bits as the encoder wants them.
    const TWaveFormatEx fileInput = *file->Format().Format.Completed();
    std::unique_ptr<TDSStream> top = std::move(file);
    // A conversion is inserted only when the caller's PCM differs from the file's input, such as
    // other bits for an encoder.
    if (!(fileInput == source)) {
        top = TDSConversionStream::Create(std::move(top), TDSConversionStream::Direction::Writing, source,
                                          fileInput);
        if (!top)
            return nullptr;
    }
    // Sized from the source rate, because callers write source bytes into the thread stage.
    if (factory.Threaded)
        top = std::make_unique<TDSThreadStream>(
            std::move(top), TDSThreadStream::Direction::Writing,
            uint32_t(uint64_t(source.nAvgBytesPerSec) * factory.ThreadBufferMs / 1000));
    return top;
}

TSaveWriter OpenSaveWriter(const std::string& fileName, const TWaveFormatEx& source, TSaveFormat format,
                           uint16_t& mp3Setting, uint16_t pcmBits) {
    TDSWaveStreamFactory factory;
    factory.Threaded = true;
    // Tries at most three formats. MP3 with setting 0 fails, so the setting becomes 16 and MP3 is
    // tried again. If that fails too, PCM is tried, whose result is returned even without a
    // stream. Any other failing format goes straight to PCM.
    for (;;) {
        factory.TargetFormat = targetOf(format, mp3Setting, pcmBits);
        // The returned format is the one that was tried last, so callers learn of a fallback to
        // PCM.
        if (auto stream = OpenWaveWriter(factory, fileName, source); stream || format == TSaveFormat::PCM)
            return {std::move(stream), format};
        // The retry with 16 bits happens only once: after it mp3Setting is no longer 0, so the
        // next failure chooses PCM. The new setting reaches the caller through the reference.
        if (format == TSaveFormat::MP3 && mp3Setting == 0)
            mp3Setting = Mp3RetryBits;
        else
            format = TSaveFormat::PCM;
    }
}

} // namespace audio
