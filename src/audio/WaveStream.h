// The stream interface shared by wave files, format conversions and the threaded copy stream.
#pragma once

#include "WaveFormat.h"

#include <cstdint>
#include <memory>

namespace audio {

// One caller at a time; a writer fixes its file when it is destroyed.
class TDSStream {
public:
    virtual ~TDSStream() = default;
    // Bytes read (0 at the end) or -1.
    virtual int64_t Read(void* buffer, uint32_t count);
    // Bytes written or -1.
    virtual int64_t Write(const void* buffer, uint32_t count);
    virtual bool Seek(int64_t position);
    // Bytes the stream delivers in all, or -1 when it cannot tell.
    virtual int64_t Size();
    // Format of the bytes read from or written to this stream.
    virtual TDSWaveStreamFormat Format() const = 0;
};

} // namespace audio
