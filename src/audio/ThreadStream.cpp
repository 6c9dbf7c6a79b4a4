// The copy thread between a caller and a slow stream.
#include "ThreadStream.h"

#include "EscapedException.h"

#include <pthread.h>

#include <algorithm>
#include <cstring>

namespace audio {

namespace {
// Any FIFO smaller than this is raised to 1024 bytes.
constexpr uint32_t MinimumFifo = 1024;
constexpr uint32_t CopyChunk = 4096;
} // namespace

// The format and size are read from the inner stream before the worker starts. The thread is
// created last, once every member is initialised.
TDSThreadStream::TDSThreadStream(std::unique_ptr<TDSStream> innerStream, Direction direction,
                                 uint32_t fifoBytes)
    : inner(std::move(innerStream)), direction(direction), format(inner->Format()), size(inner->Size()),
      ring(std::max(fifoBytes, MinimumFifo)) {
    worker = std::thread([this] { platform::RunThreadBody("ACM stream copy", [this] { run(); }); });
}

// When writing, the worker drains the FIFO into the inner stream before it exits. When reading, it
// exits at once. The join waits for either case.
TDSThreadStream::~TDSThreadStream() {
    {
        std::lock_guard lock(mutex);
        stopping = true;
    }
    changed.notify_all();
    worker.join();
}

// Bytes are stored circularly after the used region, and the call returns fewer than count when
// the FIFO fills. For example, with size 1024, head 1000 and used 20, the first byte lands at 1020
// and the fifth wraps to index 0.
size_t TDSThreadStream::put(const uint8_t* bytes, size_t count) {
    const size_t n = std::min(count, ring.size() - used);
    for (size_t i = 0; i < n; ++i)
        ring[(head + used + i) % ring.size()] = bytes[i];
    used += n;
    return n;
}

size_t TDSThreadStream::take(uint8_t* bytes, size_t count) {
    const size_t n = std::min(count, used);
    for (size_t i = 0; i < n; ++i)
        bytes[i] = ring[(head + i) % ring.size()];
    head = (head + n) % ring.size();
    used -= n;
    return n;
}

void TDSThreadStream::run() {
    pthread_setname_np(pthread_self(), "ACM stream copy");
    std::vector<uint8_t> chunk(CopyChunk);
    std::unique_lock lock(mutex);
    for (;;) {
        if (direction == Direction::Writing) {
            // A stop request with bytes still queued does not end the loop, so the remaining data
            // is written out first.
            changed.wait(lock, [this] { return used > 0 || stopping; });
            if (used == 0)
                return; // stopping with the FIFO drained
            const size_t n = take(chunk.data(), chunk.size());
            changed.notify_all();
            // The lock is released during the slow inner write, so Write can keep filling the FIFO
            // meanwhile.
            lock.unlock();
            // After one failed write, innerDone stays true: later chunks are discarded and every
            // following Write returns -1.
            const bool ok = innerDone || inner->Write(chunk.data(), uint32_t(n)) == int64_t(n);
            lock.lock();
            innerDone = !ok;
        } else {
            // The worker reads ahead until the FIFO is full or the inner stream has ended.
            changed.wait(lock, [this] { return stopping || (!innerDone && used < ring.size()); });
            if (stopping)
                return;
            const size_t room = std::min<size_t>(ring.size() - used, chunk.size());
            lock.unlock();
            const int64_t got = inner->Read(chunk.data(), uint32_t(room));
            lock.lock();
            if (got > 0)
                put(chunk.data(), size_t(got));
            else
                innerDone = true;
            changed.notify_all();
        }
    }
}

int64_t TDSThreadStream::Write(const void* buffer, uint32_t count) {
    if (direction != Direction::Writing)
        return -1;
    const auto* bytes = static_cast<const uint8_t*>(buffer);
    std::unique_lock lock(mutex);
    size_t done = 0;
    while (done < count) {
        // Write blocks until there is room, and returns -1 once the inner stream has failed, even
        // after accepting part of the data.
        changed.wait(lock, [this] { return used < ring.size() || innerDone; });
        if (innerDone)
            return -1;
        done += put(bytes + done, count - done);
        changed.notify_all();
    }
    return count;
}

int64_t TDSThreadStream::Read(void* buffer, uint32_t count) {
    if (direction != Direction::Reading)
        return -1;
    auto* bytes = static_cast<uint8_t*>(buffer);
    std::unique_lock lock(mutex);
    size_t done = 0;
    while (done < count) {
        changed.wait(lock, [this] { return used > 0 || innerDone; });
        // Read waits until count bytes have arrived, and returns fewer only after the inner stream
        // ended (0 when nothing is left).
        if (used == 0)
            break;
        done += take(bytes + done, count - done);
        changed.notify_all();
    }
    return int64_t(done);
}

} // namespace audio
