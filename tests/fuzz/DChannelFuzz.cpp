// Fuzz target: decodes an arbitrary D-channel frame the way the layer-3 trace does (frame name,
// call reference, message type, every information element) and each element decoder directly.
#include "DChannelDecoder.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace DChannel;
    const Octets frame(data, size);
    (void)L2FrameName(frame);
    const size_t offset = L2HeaderLength(frame);
    if (offset < size) {
        size_t position = offset + 1;
        (void)CallReference(frame, position);
        if (position > size)
            std::abort();
        if (position < size)
            (void)MessageTypeName(frame[position++]);
        while (position < size) {
            const uint8_t identifier = frame[position++];
            if (identifier & 0x80)
                continue; // single-octet element
            if (position >= size)
                break;
            const size_t declared = frame[position++];
            const size_t length = std::min(declared, size - position);
            (void)DecodeElement(identifier, frame.subspan(position, length));
            position += length;
        }
    }
    if (size > 0) {
        const Octets contents = frame.subspan(1);
        (void)DecodeElement(data[0], contents);
        (void)DecodeLowLayerCompatibility(contents);
        (void)FacilityPartyNumberText(contents);
        (void)UserUserText(contents);
        (void)FacilityText(contents);
        (void)CauseText(data[0]);
        (void)CipText(data[0]);
    }
    return 0;
}
