// Opening of converting wave file readers and writers.
#pragma once

#include "WaveStream.h"

#include <string>

namespace audio {

struct TDSWaveStreamFactory {
    TDSWaveFormat TargetFormat; // empty: no conversion
    bool RealTime = false;
    bool Threaded = false;
    uint32_t ThreadBufferMs = 3000;

    void Reset() { *this = TDSWaveStreamFactory(); }
};

// A reader that delivers the file in the target format (a PCM target; its undefined fields are the
// file's), or nothing when the file cannot be opened or converted.
std::unique_ptr<TDSStream> OpenWaveReader(const TDSWaveStreamFactory& factory, const std::string& fileName);
// A writer that takes `source` PCM and stores the target format (its undefined fields are the source's),
// or nothing when the file cannot be created or the format is not available.
std::unique_ptr<TDSStream> OpenWaveWriter(const TDSWaveStreamFactory& factory, const std::string& fileName,
                                          const TWaveFormatEx& source);

// A threaded writer for a recording or a saved output, and the format its file holds.
struct TSaveWriter {
    std::unique_ptr<TDSStream> Stream;
    TSaveFormat Format = TSaveFormat::PCM;
};
// Opens a writer of `source` PCM that stores `format` (PCM with `pcmBits` bits, 0: the source's).
// A compressed format this system cannot write falls back: MP3 once more with 16 bits (`mp3Setting`
// keeps them for the next time), then PCM. No stream when not even PCM can be written.
TSaveWriter OpenSaveWriter(const std::string& fileName, const TWaveFormatEx& source, TSaveFormat format,
                           uint16_t& mp3Setting, uint16_t pcmBits = 0);

} // namespace audio
