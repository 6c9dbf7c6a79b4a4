// Byte containers of the speech path: a rotating slot arena and a compacting FIFO.
// Both hand out pointers into one block allocated at creation; neither allocates afterwards.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>

namespace audio {

// Rotating slot arena. Any thread may call GetSlot; callers that share an instance pass lock = true.
// Clear and Capacity never lock: the owner calls Clear only while no other thread uses the arena.
class TDataBuffer {
public:
    explicit TDataBuffer(uint32_t capacity);

    void Clear();
    // Contiguous slot of `size` bytes, or nullptr when size exceeds the capacity. A slot that does not
    // fit behind the current position starts again at the front; the arena never checks for slots in use.
    uint8_t* GetSlot(uint32_t size, bool lock);
    uint32_t Capacity() const { return capacity; }

private:
    std::unique_ptr<uint8_t[]> data;
    uint32_t capacity;
    uint32_t position = 0;
    std::recursive_mutex mutex;
};

// First-in first-out byte queue that compacts only when an append would run past its end.
// Put/Get take the lock when asked; Clear and Count never do.
class TDataBufferFIFO {
public:
    explicit TDataBufferFIFO(uint32_t capacity);

    void Clear();
    // False (and nothing changed) when the bytes do not fit behind the write position and cannot be
    // placed after moving the unread bytes to the front because they are longer than the read position.
    bool Put(const void* bytes, uint32_t length, bool lock);
    // Pointer to `length` unread bytes inside the queue (valid until a compacting Put or Clear), or
    // nullptr when fewer are waiting.
    const uint8_t* Get(uint32_t length, bool lock);
    uint32_t Count() const;
    uint32_t Capacity() const { return capacity; }

private:
    std::unique_ptr<uint8_t[]> data;
    uint32_t capacity;
    uint32_t readPosition = 0;
    uint32_t writePosition = 0;
    std::recursive_mutex mutex;
};

} // namespace audio
