// The queue of CAPI messages from the driver to the program, served by CAPI_WAIT_FOR_SIGNAL and
// CAPI_GET_MESSAGE, and the speech buffers that stay valid until the program's DATA_B3_RESP.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace korvex {

// Threads: Push/PushData from the driver thread and the program's PUT thread; Wait/Get from the
// program's receive thread and, during release, its main thread at the same time; Release once.
class TAppQueue {
public:
    using Message = std::shared_ptr<std::vector<std::uint8_t>>;
    // Three unread confirmations hold three of an NCCI's seven data handles: sending goes on.
    static constexpr std::size_t QuietWake = 3;

    void Push(std::vector<std::uint8_t> message);
    // A message that may wait for the next one: the receiving thread is woken for it only once
    // QuietWake of them wait. A DATA_B3_CONF of every sent speech block would otherwise wake the
    // program's receive thread as often as the received blocks do, which take it along anyway.
    void PushQuiet(std::vector<std::uint8_t> message);
    // A DATA_B3_IND whose block follows the 30-byte message in the same buffer; the message's
    // Data64 field is pointed at it here. Returns false (nothing queued) while all seven handles
    // of the NCCI wait for their DATA_B3_RESP.
    bool PushData(std::vector<std::uint8_t> message, std::uint32_t ncci);
    void FreeData(std::uint32_t ncci, std::uint16_t handle);
    void DropNcci(std::uint32_t ncci);

    // 0 when a message waits (quiet ones: QuietWake of them), 0x1101 once released.
    std::uint32_t Wait();
    // 0 and the message (valid until well after the next call), 0x1104 when empty, 0x1101 when
    // released and drained.
    std::uint32_t Get(void** message);
    void Release();
    std::size_t PendingCount() const;

private:
    static constexpr std::size_t RecentKept = 64;
    static constexpr std::uint16_t DataHandles = 7;

    struct TPending {
        Message message;
        bool quiet;
    };
    void push(Message message, bool quiet);

    mutable std::mutex mutex;
    std::condition_variable signal;
    std::deque<TPending> pending;
    std::size_t quietPending = 0;
    std::deque<Message> recent;               // returned messages kept alive for concurrent GETs
    std::map<std::uint32_t, Message> dataOut; // (ncci << 3 | handle) -> message holding the block
    bool released = false;
};

} // namespace korvex
