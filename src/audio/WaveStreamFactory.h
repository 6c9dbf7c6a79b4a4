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

} // namespace audio
