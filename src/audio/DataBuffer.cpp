// Rotating slot arena and compacting FIFO of the speech path.
#include "DataBuffer.h"

#include <cstring>
#include <optional>

namespace audio {

namespace {
// Takes the lock only when the caller asked for it.
class OptionalLock {
public:
    OptionalLock(std::recursive_mutex& m, bool take) {
        // The guard stays empty when take is false; otherwise the mutex is held until the
        // OptionalLock leaves scope at the end of the calling method, and being recursive it can
        // be taken again by a thread that already holds it.
        if (take)
            guard.emplace(m);
    }

private:
    std::optional<std::lock_guard<std::recursive_mutex>> guard;
};
} // namespace

TDataBuffer::TDataBuffer(uint32_t capacity)
    : data(std::make_unique<uint8_t[]>(capacity)), capacity(capacity) {}

void TDataBuffer::Clear() {
    position = 0;
    std::memset(data.get(), 0, capacity);
}

uint8_t* TDataBuffer::GetSlot(uint32_t size, bool lock) {
    if (size > capacity)
        return nullptr;
    OptionalLock guard(mutex, lock);
    // A slot that would run past the end starts at the front: capacity 1000, position 900 and size
    // 200 give the slot at 0 and position 200.
    if (uint64_t(position) + size > capacity)
        position = 0;
    uint8_t* slot = data.get() + position;
    position += size;
    return slot;
}

TDataBufferFIFO::TDataBufferFIFO(uint32_t capacity)
    : data(std::make_unique<uint8_t[]>(capacity)), capacity(capacity) {}

void TDataBufferFIFO::Clear() {
    readPosition = 0;
    writePosition = 0;
    std::memset(data.get(), 0, capacity);
}

bool TDataBufferFIFO::Put(const void* bytes, uint32_t length, bool lock) {
    if (length > capacity)
        return false;
    OptionalLock guard(mutex, lock);
    if (uint64_t(writePosition) + length > capacity) {
        // Compaction frees only the bytes before the read position; the caller drops the frame otherwise.
        if (length > readPosition)
            return false;
        // Capacity 1000, read 600, write 950, length 100: 1050 runs past the end, 100 ≤ 600, so
        // the 350 unread bytes move to the front and the new bytes land at 350, leaving write at
        // 450.
        const uint32_t unread = writePosition - readPosition;
        std::memmove(data.get(), data.get() + readPosition, unread);
        writePosition = unread;
        readPosition = 0;
    }
    if (length > 0)
        std::memcpy(data.get() + writePosition, bytes, length);
    writePosition += length;
    return true;
}

const uint8_t* TDataBufferFIFO::Get(uint32_t length, bool lock) {
    if (length > capacity)
        return nullptr;
    OptionalLock guard(mutex, lock);
    // Returns a pointer into the block rather than a copy, and consumes the bytes at once.
    if (uint64_t(readPosition) + length > writePosition)
        return nullptr;
    const uint8_t* result = data.get() + readPosition;
    readPosition += length;
    return result;
}

uint32_t TDataBufferFIFO::Count() const {
    return writePosition > readPosition ? writePosition - readPosition : 0;
}

} // namespace audio
