// BER readers and the advice-of-charge units inside a facility element (ROSE invoke components of
// the AOC-D and AOC-E charging-unit operations).
#include "DChannelDecoder.h"

namespace DChannel {

uint8_t TBerReader::ReadTag() {
    if (AtEnd())
        return 0;
    return buffer_[position_++];
}

uint32_t TBerReader::ReadLength() {
    const uint8_t first = ReadTag();
    uint32_t length = first;
    if (first & 0x80) {
        length = 0;
        for (unsigned i = 0; i < (first & 0x7Fu); ++i)
            length = (length << 8) | ReadTag();
    }
    return length > Rest() ? 0 : length;
}

bool TBerReader::ReadInteger(int64_t& value) {
    if (PeekTag() != 0x02)
        return false;
    ReadTag();
    const uint32_t length = ReadLength();
    value = 0;
    for (uint32_t i = 0; i < length; ++i) {
        const uint8_t octet = ReadTag();
        value = i == 0 ? static_cast<int8_t>(octet)
                       : static_cast<int64_t>(static_cast<uint64_t>(value) << 8) | octet;
    }
    return true;
}

namespace {
constexpr uint8_t tagSequence = 0x30;
constexpr unsigned operationAocD = 34;
constexpr unsigned operationAocE = 36;

// [1] recorded units list -> SEQUENCE -> INTEGER units, at the reader's position.
std::string recordedUnits(TBerReader& reader) {
    if ((reader.ReadTag() & 0x1F) != 1)
        return {};
    TBerReader list(reader.Contents(reader.ReadLength()));
    if (list.ReadTag() != tagSequence)
        return {};
    TBerReader units(list.Contents(list.ReadLength()));
    int64_t value = 0;
    return units.ReadInteger(value) ? std::to_string(value) : std::string{};
}

// Inside an element whose first element is a SEQUENCE holding the units list; "0" (free of charge)
// when the first element is something else.
std::string chargingUnits(TBerReader& reader) {
    if (reader.PeekTag() != tagSequence)
        return "0";
    reader.ReadTag();
    TBerReader specific(reader.Contents(reader.ReadLength()));
    return recordedUnits(specific);
}
} // namespace

std::string FacilityText(Octets contents) {
    if (contents.empty() || (contents[0] & 0x1F) != 0x11) // ROSE only
        return {};
    TBerReader component(contents.subspan(1));
    if ((component.ReadTag() & 0x1F) != 1) // invoke
        return {};
    TBerReader invoke(component.Contents(component.ReadLength()));
    int64_t invokeId = 0;
    if (!invoke.ReadInteger(invokeId))
        return {};
    if ((invoke.PeekTag() & 0x1F) == 0) { // linked identifier
        invoke.ReadTag();
        invoke.Skip(invoke.ReadLength());
    }
    int64_t operation = 0;
    if (!invoke.ReadInteger(operation))
        return {};
    if (operation == operationAocD)
        return chargingUnits(invoke);
    if (operation == operationAocE) {
        if (invoke.ReadTag() != tagSequence)
            return {};
        TBerReader argument(invoke.Contents(invoke.ReadLength()));
        return chargingUnits(argument);
    }
    return {};
}

} // namespace DChannel
