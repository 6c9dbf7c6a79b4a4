// TSpeakerWatch: decides from the speaker queue's level when the driver should hand over a frame early
// (the speaker is about to run dry) or skip one (speech has piled up and only adds delay).
#pragma once

#include <atomic>
#include <cstdint>

namespace calls {

// Threads: Arriving from the thread writing the received frames, Played from the output engine's
// thread, Reset from either while both are quiet (device opened).
//
// Frames arrive on the network's clock and are played on the device's, a frame at a time each, so a
// late write or an early played notice moves the level by a whole frame and back. A band one frame wide
// would be crossed by every such swap, and the driver be asked for a frame and told to skip one in
// turn. The band is two frames wide (one to three frames queued), so only a level that stays outside
// it for several events in a row is a real shortage or excess.
class TSpeakerWatch {
public:
    // Before a frame is written: true when three frames or more have stayed queued for a while.
    bool Arriving(uint32_t queuedBytes, uint32_t frameBytes);
    // After a played notice: true when nothing is left queued, or less than a frame has stayed queued
    // for a while.
    bool Played(uint32_t queuedBytes, uint32_t frameBytes);
    void Reset();

private:
    std::atomic<uint32_t> overrunCount{0};
    std::atomic<uint32_t> underrunCount{0};
};

} // namespace calls
