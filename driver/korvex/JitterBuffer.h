// The adaptive jitter buffer of a call's received speech: packets ordered by RTP timestamp, and for
// each frame the playout asks for, whether to play a packet, conceal a lost one, or wait. The delay
// follows the measured lateness of the packets: it grows when packets would come too late, and
// shrinks one frame at a time, while the network allows, by skipping a frame; both in pauses of the
// speech where it can. Driver thread only; times are milliseconds on any steady clock.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <vector>

namespace korvex {

class TJitterBuffer {
public:
    struct TPacket {
        std::int64_t timestamp; // extended: keeps counting past 32-bit wrap
        std::vector<std::uint8_t> payload;
    };
    enum class TAction {
        Play,    // decode `packet`; after a skip, decode `skipped` first and fade from it
        Conceal, // no packet for this frame; `following` (when set) holds the next one (in-band FEC)
        Wait,    // the buffer is growing: conceal a frame without moving on
    };
    struct TStep {
        TAction action = TAction::Wait;
        const TPacket* packet = nullptr;
        const TPacket* skipped = nullptr;
        const TPacket* following = nullptr;
    };

    explicit TJitterBuffer(std::uint32_t clockRate);

    void Put(std::uint16_t seq, std::uint32_t timestamp, const std::uint8_t* data, std::size_t size,
             std::uint64_t nowMs);
    // The next frame's step. `quiet`: the speech played last was a pause, where a frame more or less
    // goes unheard; the buffer grows and shrinks there unless the network leaves no time to wait for
    // one. The packets the step points to stay valid until the next Next or Flush.
    TStep Next(std::uint64_t nowMs, bool quiet);
    // Forget every packet and the stream's timing (a new source, speech off).
    void Flush();

    // What the buffer aims at and holds now, in ms: the delay packets need, and how long ago the
    // frame played next was sent, both over the fastest packets' transit.
    std::uint32_t TargetMs() const;
    std::uint32_t DelayMs() const;
    // Timestamp units one packet covers (learnt from the stream; 20 ms until then).
    std::int64_t FrameLength() const { return frame; }
    std::uint32_t LatePackets() const { return late; }
    std::uint32_t ConcealedFrames() const { return concealed; }
    std::size_t BufferedBytes() const;

private:
    // Transits of the last 10 s of 20 ms packets: a network that stalls every few seconds keeps its
    // buffer from one stall to the next.
    static constexpr std::size_t History = 500;

    std::int64_t toMs(std::int64_t timestamp) const;
    std::int64_t neededMs() const;
    std::int64_t offsetMs(std::uint64_t nowMs) const;
    void restart(std::int64_t timestamp);

    std::uint32_t clockRate;
    std::map<std::int64_t, TPacket> packets;
    std::array<std::int64_t, History> transits{}; // arrival - send time, ms
    std::size_t transitCount = 0;
    std::size_t transitNext = 0;
    mutable std::array<std::int64_t, History> sorted{};
    bool started = false;
    std::uint32_t lastRaw = 0;
    std::int64_t lastExtended = 0;
    std::uint16_t lastSeq = 0;
    std::int64_t frame;      // timestamp units per packet, learnt from consecutive packets
    std::int64_t nextTs = 0; // the frame the playout needs next
    std::uint64_t lastNow = 0;
    int lateStreak = 0;
    int framesSinceShrink = 0;
    std::uint32_t late = 0;
    std::uint32_t concealed = 0;
};

} // namespace korvex
