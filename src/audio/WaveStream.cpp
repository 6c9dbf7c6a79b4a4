// Defaults of the stream interface: a stream that does not support an operation answers failure.
#include "WaveStream.h"

namespace audio {

int64_t TDSStream::Read(void*, uint32_t) {
    return -1;
}
int64_t TDSStream::Write(const void*, uint32_t) {
    return -1;
}
bool TDSStream::Seek(int64_t) {
    return false;
}
int64_t TDSStream::Size() {
    return -1;
}

} // namespace audio
