// A stream that copies to or from its inner stream on its own "ACM stream copy" thread, so that the
// caller never waits for the disk or a codec.
#pragma once

#include "WaveStream.h"

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace audio {

// Writing: Write fills the FIFO (waiting while it is full) and the thread drains it into the inner
// stream. Reading: the thread fills ahead and Read takes from the FIFO. Destruction drains a writer's
// FIFO, then ends the thread. One caller thread at a time.
class TDSThreadStream : public TDSStream {
public:
    enum class Direction { Reading, Writing };

    TDSThreadStream(std::unique_ptr<TDSStream> inner, Direction direction, uint32_t fifoBytes);
    ~TDSThreadStream() override;

    int64_t Read(void* buffer, uint32_t count) override;
    int64_t Write(const void* buffer, uint32_t count) override;
    int64_t Size() override { return size; }
    TDSWaveStreamFormat Format() const override { return format; }

private:
    void run();
    size_t put(const uint8_t* bytes, size_t count); // under the lock
    size_t take(uint8_t* bytes, size_t count);      // under the lock

    std::unique_ptr<TDSStream> inner;
    Direction direction;
    TDSWaveStreamFormat format;
    int64_t size;
    std::vector<uint8_t> ring;
    size_t head = 0, used = 0;
    bool stopping = false;
    bool innerDone = false; // reader: end of the inner stream or an error; writer: a write failed
    std::mutex mutex;
    std::condition_variable changed;
    std::thread worker;
};

} // namespace audio
