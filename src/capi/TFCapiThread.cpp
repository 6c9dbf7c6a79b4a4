// The receive thread: waiting, fetching private copies of the driver's messages, the buffer pool and
// the dispatch loop.
#include "TFCapiThread.h"

#include "EscapedException.h"
#include "ThreadRole.h"

#include "CapiMessage.h"
#include "CapiTypes.h"
#include "TFCapi20.h"

#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

namespace {
// Formats the kernel thread id as at least four uppercase hex digits, so 4660 gives "0x1234".
std::string threadHandleText() {
    char text[32];
    std::snprintf(text, sizeof text, "0x%04X", static_cast<unsigned>(gettid()));
    return text;
}
} // namespace

TCapiThread::TCapiThread(TCapi20& owner) : owner_(owner) {}

// A thread cannot join itself, so the join is skipped when destruction runs on the receive thread.
// After that, every message still queued returns its buffer under the queue lock.
TCapiThread::~TCapiThread() {
    stop_ = true;
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id())
        thread_.join();
    std::lock_guard lock(queueLock_);
    for (TQueued& item : queue_)
        GiveBack(item);
    queue_.clear();
}

void TCapiThread::Start() {
    thread_ = std::thread([this] { platform::RunThreadBody("CAPI", [this] { Execute(); }); });
}

void TCapiThread::WaitFor() {
    if (thread_.joinable())
        thread_.join();
}

void TCapiThread::Execute() {
    pthread_setname_np(pthread_self(), "CAPI");
    platform::ClaimThreadRole(platform::CapiReceiveThread);
    // Above normal priority needs the right to raise it; without that the thread runs at normal.
    (void)setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), -5);
    const std::string handle = threadHandleText();
    owner_.AppTrace("CAPI thread created: " + handle);
    uint32_t applId = 0;
    // Each round ends the thread if the owner is invalid or has no application id. Otherwise it
    // waits for a signal and drains the driver until a get returns nothing. A failed wait sets
    // stop_ and leaves the loop.
    for (;;) {
        if (!owner_.Valid() || owner_.applId_ == 0) {
            stop_ = true;
            break;
        }
        // The id is copied on each round so that the final drain after the loop uses the last
        // valid one; if the first check fails, that drain uses 0.
        applId = owner_.applId_;
        if (!owner_.WaitForSignal())
            stop_ = true;
        while (!stop_ && owner_.deviceOpened_ && ReceiveOne(applId)) {
        }
        if (stop_ || !owner_.deviceOpened_)
            break;
    }
    // The final drain runs whatever stop_ says, and stops only when ReceiveOne returns false.
    while (ReceiveOne(applId)) {
    }
    owner_.AppTrace("CAPI thread terminating: " + handle);
}

// Returns false when the owner is being destroyed, when the get fails or yields nothing; returns
// true after one message has been handled.
bool TCapiThread::ReceiveOne(uint32_t applId) {
    if (owner_.destroying_)
        return false;
    uint32_t result;
    TQueued copy;
    bool received = false;
    {
        // The driver's buffer is valid only until the next get: copy it before anyone gets again.
        std::lock_guard getLock(owner_.getLock_);
        void* message = nullptr;
        result = owner_.FetchMessage(applId, message);
        if (result == 0 && message) {
            const auto* bytes = static_cast<const uint8_t*>(message);
            // The first two bytes are the message's total length, low byte first: 0x1E 0x00 gives
            // 30.
            const uint32_t length = bytes[0] | (bytes[1] << 8);
            // The lock order is the owner's get lock first, then the queue lock, because the pool
            // is shared with Dispatch and GiveBack.
            std::lock_guard queueLock(queueLock_);
            copy = TakeBuffer(bytes, length);
            received = true;
        }
    }
    // Every result, success included, is passed on, outside the get lock.
    owner_.HandleFatalResult(result, "GetCapiMessage error: 0x");
    if (!received)
        return false;

    TCapiMessage message;
    message.AttachMessage(copy.Data, copy.Length);
    // With DirectInData set, a DATA_B3 message is dispatched at once on this thread, skipping the
    // queue, and its buffer is returned straight away.
    if (message.Command() == CapiCmd::DataB3 && owner_.DirectInData) {
        owner_.DispatchMessage(message);
        std::lock_guard queueLock(queueLock_);
        GiveBack(copy);
        return true;
    }
    owner_.PrepareOnReceiveThread(message);
    bool wasEmpty;
    {
        std::lock_guard queueLock(queueLock_);
        wasEmpty = queue_.empty();
        queue_.push_back(std::move(copy));
    }
    // Only a push onto an empty queue starts a hand-over or an inline Dispatch. Later pushes rely
    // on that pending dispatch to drain them.
    if (wasEmpty) {
        if (owner_.OnMsgHandler)
            TCapi20::Raise(owner_.OnMsgHandler, this);
        else
            Dispatch(); // no main-thread hand-over assigned: handle here
    }
    return true;
}

// The compare-exchange from 0 to 1 admits one runner; other callers return. The queue lock is held
// only to pop and to give back, never while DispatchMessage runs.
void TCapiThread::Dispatch() {
    for (;;) {
        if (owner_.destroying_)
            return;
        int idle = 0;
        if (!dispatchDepth_.compare_exchange_strong(idle, 1))
            return; // a dispatch is running; it handles what was queued meanwhile
        for (;;) {
            TQueued item;
            {
                std::lock_guard queueLock(queueLock_);
                if (queue_.empty())
                    break;
                item = std::move(queue_.front());
                queue_.pop_front();
            }
            TCapiMessage message;
            message.AttachMessage(item.Data, item.Length);
            owner_.DispatchMessage(message);
            std::lock_guard queueLock(queueLock_);
            GiveBack(item);
        }
        // After the reset, the queue is checked once more, and the outer loop goes round again if
        // a message slipped in.
        dispatchDepth_ = 0;
        // A message queued between the last look and the reset found the dispatch running.
        std::lock_guard queueLock(queueLock_);
        if (queue_.empty())
            return;
    }
}

// The first free pool entry is reused and reallocated when its capacity is too small. Length 0
// still allocates one byte but records capacity 0. When all 33 entries are in use, the copy gets
// its own Fresh block.
TCapiThread::TQueued TCapiThread::TakeBuffer(const uint8_t* message, uint32_t length) {
    TQueued buffer;
    buffer.Length = length;
    for (size_t i = 0; i < pool_.size(); ++i) {
        TPoolEntry& entry = pool_[i];
        if (entry.InUse)
            continue;
        if (!entry.Block || entry.Capacity < length) {
            entry.Block = std::make_unique_for_overwrite<uint8_t[]>(length ? length : 1);
            entry.Capacity = length;
        }
        entry.InUse = true;
        buffer.Data = entry.Block.get();
        buffer.PoolIndex = static_cast<int>(i);
        std::memcpy(buffer.Data, message, length);
        return buffer;
    }
    buffer.Fresh = std::make_unique_for_overwrite<uint8_t[]>(length ? length : 1);
    buffer.Data = buffer.Fresh.get();
    std::memcpy(buffer.Data, message, length);
    return buffer;
}

// Marks the pool entry free or deletes the Fresh block. It then clears the index, so a second call
// leaves the pool untouched.
void TCapiThread::GiveBack(TQueued& buffer) {
    if (buffer.PoolIndex >= 0)
        pool_[static_cast<size_t>(buffer.PoolIndex)].InUse = false;
    buffer.Fresh.reset();
    buffer.Data = nullptr;
    buffer.PoolIndex = -1;
}

size_t TCapiThread::QueuedCount() {
    std::lock_guard lock(queueLock_);
    return queue_.size();
}

// Blocks held in Fresh are not counted; only pool entries are.
size_t TCapiThread::PoolInUse() {
    std::lock_guard lock(queueLock_);
    size_t n = 0;
    for (const TPoolEntry& entry : pool_)
        n += entry.InUse;
    return n;
}
