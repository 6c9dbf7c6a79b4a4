// Playout decisions from the packets' measured transit times.
#include "JitterBuffer.h"

#include <algorithm>

namespace korvex {

namespace {
// The share of packets that must arrive in time; the rest are concealed. Waiting for the very last
// one would let one stray packet set the delay for seconds.
constexpr double InTimeShare = 0.97;
// Kept above the needed delay: scheduling on both ends wobbles by a few ms even on loopback.
constexpr std::int64_t SafetyMs = 10;
// A shrink needs this much beyond a frame of room, so that the delay does not swing to and fro.
constexpr std::int64_t ShrinkHysteresisMs = 10;
// At most one skipped frame in this many: a tenth faster, not a jump.
constexpr int MinFramesBetweenShrinks = 10;
// Beyond this many frames of excess delay the buffer shrinks in speech too.
constexpr std::int64_t UrgentShrinkFrames = 4;
constexpr std::int64_t MaxDelayMs = 400;
// Past this many late packets in a row, or a packet this far ahead, the sender's timeline jumped.
constexpr int LateStreakRestart = 4;
constexpr std::int64_t JumpAheadMs = 2000;
constexpr std::size_t MaxPackets = 100;
} // namespace

TJitterBuffer::TJitterBuffer(std::uint32_t rate) : clockRate(rate), frame(rate / 50) {}

std::int64_t TJitterBuffer::toMs(std::int64_t timestamp) const {
    return timestamp * 1000 / static_cast<std::int64_t>(clockRate);
}

void TJitterBuffer::restart(std::int64_t timestamp) {
    packets.clear();
    transitCount = transitNext = 0;
    nextTs = timestamp;
    lateStreak = 0;
}

void TJitterBuffer::Put(std::uint16_t seq, std::uint32_t timestamp, const std::uint8_t* data,
                        std::size_t size, std::uint64_t nowMs) {
    std::int64_t ext = timestamp;
    if (!started) {
        started = true;
        restart(ext);
        lastRaw = timestamp;
        lastExtended = ext;
        lastSeq = seq;
    } else {
        ext = lastExtended + static_cast<std::int32_t>(timestamp - lastRaw);
        if (static_cast<std::int16_t>(seq - lastSeq) > 0) {
            if (static_cast<std::uint16_t>(seq - lastSeq) == 1 && ext > lastExtended &&
                ext - lastExtended <= clockRate / 5)
                frame = ext - lastExtended;
            lastRaw = timestamp;
            lastExtended = ext;
            lastSeq = seq;
        }
    }
    if (ext < nextTs && ++lateStreak < LateStreakRestart) {
        ++late;
    } else if (ext < nextTs || toMs(ext - nextTs) > JumpAheadMs) {
        restart(ext);
    } else {
        lateStreak = 0;
    }
    // Late packets count too: they are what tells the buffer to grow.
    transits[transitNext] = static_cast<std::int64_t>(nowMs) - toMs(ext);
    transitNext = (transitNext + 1) % History;
    transitCount = std::min(transitCount + 1, History);
    if (ext < nextTs)
        return;
    packets.try_emplace(ext, TPacket{ext, std::vector<std::uint8_t>(data, data + size)});
    if (packets.size() > MaxPackets)
        packets.erase(std::prev(packets.end()));
}

std::int64_t TJitterBuffer::neededMs() const {
    if (transitCount == 0)
        return 0;
    auto end = sorted.begin() + static_cast<long>(transitCount);
    std::copy_n(transits.begin(), transitCount, sorted.begin());
    const auto fastest = *std::min_element(sorted.begin(), end);
    auto at = sorted.begin() + static_cast<long>(static_cast<double>(transitCount - 1) * InTimeShare);
    std::nth_element(sorted.begin(), at, end);
    return std::min(*at + SafetyMs, fastest + MaxDelayMs);
}

std::int64_t TJitterBuffer::offsetMs(std::uint64_t nowMs) const {
    return static_cast<std::int64_t>(nowMs) - toMs(nextTs);
}

TJitterBuffer::TStep TJitterBuffer::Next(std::uint64_t nowMs, bool quiet) {
    lastNow = nowMs;
    if (!started)
        return {};
    packets.erase(packets.begin(), packets.lower_bound(nextTs));
    ++framesSinceShrink;
    const std::int64_t offset = offsetMs(nowMs);
    const std::int64_t needed = neededMs();
    const std::int64_t frameMs = toMs(frame);
    auto it = packets.find(nextTs);
    // A packet that is there is played even when the delay is short, until a pause or until the
    // delay falls a whole frame short; a missing one is waited for.
    if (offset < needed && (it == packets.end() || quiet || offset < needed - frameMs)) {
        ++concealed;
        return {};
    }
    nextTs += frame;
    if (it == packets.end()) {
        ++concealed;
        TStep step{TAction::Conceal};
        if (auto following = packets.find(nextTs); following != packets.end())
            step.following = &following->second;
        return step;
    }
    TStep step{TAction::Play, &it->second};
    const std::int64_t excess = offset - needed;
    if (excess > frameMs + ShrinkHysteresisMs && framesSinceShrink >= MinFramesBetweenShrinks &&
        (quiet || excess > UrgentShrinkFrames * frameMs)) {
        if (auto after = packets.find(nextTs); after != packets.end()) {
            step.skipped = step.packet;
            step.packet = &after->second;
            nextTs += frame;
            framesSinceShrink = 0;
        }
    }
    return step;
}

void TJitterBuffer::Flush() {
    started = false;
    packets.clear();
    transitCount = transitNext = 0;
    lateStreak = 0;
    frame = clockRate / 50;
}

std::uint32_t TJitterBuffer::TargetMs() const {
    if (transitCount == 0)
        return 0;
    const auto fastest =
        *std::min_element(transits.begin(), transits.begin() + static_cast<long>(transitCount));
    return static_cast<std::uint32_t>(std::max<std::int64_t>(neededMs() - fastest, 0));
}

std::uint32_t TJitterBuffer::DelayMs() const {
    if (transitCount == 0 || !started)
        return 0;
    const auto fastest =
        *std::min_element(transits.begin(), transits.begin() + static_cast<long>(transitCount));
    return static_cast<std::uint32_t>(std::max<std::int64_t>(offsetMs(lastNow) - fastest, 0));
}

std::size_t TJitterBuffer::BufferedBytes() const {
    std::size_t bytes = 0;
    for (const auto& [ts, packet] : packets)
        bytes += packet.payload.size();
    return bytes;
}

} // namespace korvex
