// The locked message queue towards the program and the lifetime of speech buffers.
#include "AppQueue.h"

#include "capi20_abi.h"

#include <cstring>

namespace korvex {

namespace {
// The handle takes the low three bits, enough for handles 0 to 6: ncci 0x10101 with handle 2 gives
// 0x8080A.
std::uint32_t dataKey(std::uint32_t ncci, std::uint16_t handle) {
    return (ncci << 3) | handle;
}
} // namespace

void TAppQueue::Push(std::vector<std::uint8_t> message) {
    push(std::make_shared<std::vector<std::uint8_t>>(std::move(message)), false);
}

void TAppQueue::PushQuiet(std::vector<std::uint8_t> message) {
    push(std::make_shared<std::vector<std::uint8_t>>(std::move(message)), true);
}

// Quiet messages are queued without a notify until QuietWake of them wait; any ordinary push
// notifies at once and takes the quiet ones along.
void TAppQueue::push(Message message, bool quiet) {
    {
        std::lock_guard lock(mutex);
        if (released)
            return;
        pending.push_back({std::move(message), quiet});
        if (quiet && ++quietPending < QuietWake)
            return;
    }
    signal.notify_all();
}

bool TAppQueue::PushData(std::vector<std::uint8_t> message, std::uint32_t ncci) {
    {
        std::lock_guard lock(mutex);
        // A message shorter than 30 bytes has no room for the Data64 field written below.
        if (released || message.size() < CAPI_DATA_B3_LEN64)
            return false;
        std::uint16_t handle = 0;
        // Takes the lowest handle of this NCCI that has no block waiting for its DATA_B3_RESP.
        while (handle < DataHandles && dataOut.count(dataKey(ncci, handle)))
            ++handle;
        if (handle == DataHandles)
            return false;
        auto shared = std::make_shared<std::vector<std::uint8_t>>(std::move(message));
        std::uint8_t* base = shared->data();
        const std::uint64_t address = reinterpret_cast<std::uintptr_t>(base + CAPI_DATA_B3_LEN64);
        // Bytes 18 and 19 hold the message's data handle word, so the program's DATA_B3_RESP names
        // the handle FreeData then releases.
        base[18] = static_cast<std::uint8_t>(handle);
        base[19] = 0;
        std::memcpy(base + CAPI_DATA_B3_DATA64_OFFSET, &address, sizeof(address)); // little-endian host
        // dataOut keeps its own owner of the buffer, so the block outlives the recent ring until
        // FreeData or DropNcci erases it.
        dataOut[dataKey(ncci, handle)] = shared;
        pending.push_back({std::move(shared), false});
    }
    signal.notify_all();
    return true;
}

void TAppQueue::FreeData(std::uint32_t ncci, std::uint16_t handle) {
    std::lock_guard lock(mutex);
    if (handle < DataHandles)
        dataOut.erase(dataKey(ncci, handle));
}

void TAppQueue::DropNcci(std::uint32_t ncci) {
    std::lock_guard lock(mutex);
    for (std::uint16_t handle = 0; handle < DataHandles; ++handle)
        dataOut.erase(dataKey(ncci, handle));
}

std::uint32_t TAppQueue::Wait() {
    std::unique_lock lock(mutex);
    signal.wait(lock,
                [this] { return released || pending.size() > quietPending || quietPending >= QuietWake; });
    return released ? CAPI_ILLAPPNR : CAPI_NOERROR;
}

std::uint32_t TAppQueue::Get(void** message) {
    if (!message)
        return CAPI_UNKNOWNNOTPAR;
    std::lock_guard lock(mutex);
    if (pending.empty())
        return released ? CAPI_ILLAPPNR : CAPI_RECEIVEQUEUEEMPTY;
    Message next = std::move(pending.front().message);
    // Keeps quietPending equal to the number of quiet entries still in pending.
    quietPending -= pending.front().quiet ? 1 : 0;
    pending.pop_front();
    *message = next->data();
    // The pointer handed out stays valid while the buffer is among the last 64 returned messages
    // (or held in dataOut).
    recent.push_back(std::move(next));
    if (recent.size() > RecentKept)
        recent.pop_front();
    return CAPI_NOERROR;
}

void TAppQueue::Release() {
    {
        std::lock_guard lock(mutex);
        // Get still drains what is pending after release and returns 0x1101 only once pending is
        // empty.
        released = true;
    }
    signal.notify_all();
}

std::size_t TAppQueue::PendingCount() const {
    std::lock_guard lock(mutex);
    return pending.size();
}

} // namespace korvex
