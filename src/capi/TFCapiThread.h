// TCapiThread: the CAPI receive thread. It waits on the driver, fetches every message into a private
// copy and queues it for the dispatch on the main thread; received speech may be handled at once.
//
// Threads: constructed, started, stopped, waited for and destroyed by TCapi20::Register/Release on
// the main thread. Execute runs on the thread itself ("CAPI"). ReceiveOne runs on the thread and, while
// releasing, on the main thread too (the owner serialises the driver's get). Dispatch runs wherever it
// is called; it is never entered twice at once.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

class TCapi20;
class TCapiMessage;

class TCapiThread {
public:
    static constexpr size_t PoolSize = 33;

    explicit TCapiThread(TCapi20& owner);
    ~TCapiThread();
    TCapiThread(const TCapiThread&) = delete;
    TCapiThread& operator=(const TCapiThread&) = delete;

    void Start();
    void WaitFor();
    void Stop() { stop_ = true; }
    bool Stopped() const { return stop_; }

    bool ReceiveOne(uint32_t applId);
    void Dispatch();
    std::mutex& QueueLock() { return queueLock_; }

    // For tests and diagnostics: messages waiting, and pool entries in use.
    size_t QueuedCount();
    size_t PoolInUse();

private:
    struct TPoolEntry {
        bool InUse = false;
        uint32_t Capacity = 0;
        std::unique_ptr<uint8_t[]> Block;
    };
    struct TQueued {
        uint8_t* Data = nullptr;
        uint32_t Length = 0;
        int PoolIndex = -1; // -1: Fresh holds the block
        std::unique_ptr<uint8_t[]> Fresh;
    };

    void Execute();
    // Copies a message into a pool buffer (or a fresh block when all are taken). Queue lock held.
    TQueued TakeBuffer(const uint8_t* message, uint32_t length);
    void GiveBack(TQueued& buffer);

    TCapi20& owner_;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<int> dispatchDepth_{0};
    std::mutex queueLock_;
    std::deque<TQueued> queue_;
    std::array<TPoolEntry, PoolSize> pool_;
};
