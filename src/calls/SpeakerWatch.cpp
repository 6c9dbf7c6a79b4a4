// TSpeakerWatch: the speaker queue's band and the run lengths that make a shortage or an excess.
#include "SpeakerWatch.h"

namespace calls {

namespace {
constexpr uint32_t OverrunRun = 4;  // queued frames above the band before one is skipped
constexpr uint32_t UnderrunRun = 2; // played notices below the band before a frame is asked for
} // namespace

bool TSpeakerWatch::Arriving(uint32_t queued, uint32_t frame) {
    if (queued >= 3 * frame) {
        ++overrunCount;
        underrunCount = 0;
    } else if (overrunCount > 1) {
        overrunCount -= 2;
    }
    if (overrunCount <= OverrunRun)
        return false;
    overrunCount = 0;
    return true;
}

bool TSpeakerWatch::Played(uint32_t queued, uint32_t frame) {
    // Everything written has been played: no further notice comes to count.
    if (queued == 0) {
        underrunCount = 0;
        overrunCount = 0;
        return true;
    }
    if (queued < frame) {
        if (++underrunCount > UnderrunRun) {
            underrunCount = 0;
            overrunCount = 0;
            return true;
        }
    } else if (underrunCount > 0) {
        --underrunCount;
    }
    return false;
}

void TSpeakerWatch::Reset() {
    overrunCount = 0;
    underrunCount = 0;
}

} // namespace calls
