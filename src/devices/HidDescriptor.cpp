// HID report descriptors: the short-item parser, the usages of an input report and output reports.
#include "HidDescriptor.h"

#include <algorithm>
#include <array>
#include <optional>

namespace devices {
namespace {
// hidraw never hands more than this; a descriptor claiming more is not a device we can serve.
constexpr uint32_t maxReportBits = 4096 * 8;
// These cap the kept fields, the usages gathered before a main item, and Push or collection
// nesting, so a malformed descriptor cannot grow the map without bound.
constexpr size_t maxFields = 1024;
constexpr size_t maxUsages = 1024;
constexpr size_t maxNesting = 32;

// The global item state in force. Push copies it onto the parser's stack, and Pop restores it.
struct TGlobals {
    uint16_t page = 0;
    int32_t logicalMin = 0;
    int32_t logicalMax = 0;
    uint32_t reportSize = 0;
    uint32_t reportCount = 0;
    uint8_t reportId = 0;
};

// A single usage or a usage range, gathered from local items until the next main item.
struct TUsageEntry {
    std::optional<uint16_t> page; // a four-byte usage names its page; others take the page in force
    uint16_t first;
    uint16_t last;
};

// Little-endian, as item data is stored: bytes 0x34 0x12 give 0x1234. Zero bytes give 0.
uint32_t unsignedValue(const uint8_t* data, size_t size) {
    uint32_t value = 0;
    for (size_t i = 0; i < size; ++i)
        value |= uint32_t(data[i]) << (8 * i);
    return value;
}

// Sign-extends one- and two-byte data from its top bit: 0xFF gives -1, while 0x7F stays 127. Four
// bytes already fill an int32_t, and zero bytes give 0.
int32_t signedValue(const uint8_t* data, size_t size) {
    const uint32_t value = unsignedValue(data, size);
    if (size == 0 || size == 4)
        return int32_t(value);
    const uint32_t sign = 1u << (8 * size - 1);
    return int32_t((value ^ sign) - sign);
}

// Reads size bits starting at offset, least significant bit first within each byte. Offset 3 with
// size 4 takes bits 3 to 6 of byte 0.
uint32_t bitsAt(const std::vector<uint8_t>& data, uint32_t offset, uint32_t size) {
    uint32_t value = 0;
    for (uint32_t i = 0; i < size; ++i) {
        const uint32_t bit = offset + i;
        if (data[bit / 8] >> (bit % 8) & 1)
            value |= 1u << i;
    }
    return value;
}

class TParser {
public:
    TParser(THidReportMap& map, std::string& error) : map(map), error(error) {}

    // Each short item's prefix holds the data size in bits 0-1 (3 meaning four bytes), the type in
    // bits 2-3 and the tag in bits 4-7. For example, 0x75 gives one data byte, type 1 (global) and
    // tag 7 (Report Size).
    bool Parse(const uint8_t* data, size_t size) {
        size_t at = 0;
        while (at < size) {
            const uint8_t prefix = data[at++];
            if (prefix == 0xFE) { // long item: its size follows, nothing of ours is in it
                if (at + 2 > size)
                    return fail("long item cut short");
                // data[at] is the long item's data size. The size byte and the tag byte are
                // skipped along with the data.
                at += 2 + data[at];
                continue;
            }
            const size_t length = (prefix & 3) == 3 ? 4 : prefix & 3;
            if (at + length > size)
                return fail("item cut short");
            if (!item(prefix >> 2 & 3, prefix >> 4, data + at, length))
                return false;
            at += length;
        }
        return true;
    }

private:
    bool fail(const std::string& reason) {
        error = reason;
        return false;
    }

    // Type 0 is a main item, 1 a global item and 2 a local item; type 3 is reserved and ignored.
    bool item(int type, int tag, const uint8_t* data, size_t length) {
        switch (type) {
        case 0:
            return mainItem(tag, unsignedValue(data, length));
        case 1:
            return globalItem(tag, data, length);
        case 2:
            localItem(tag, unsignedValue(data, length), length);
            return true;
        default:
            return true; // reserved
        }
    }

    bool globalItem(int tag, const uint8_t* data, size_t length) {
        switch (tag) {
        case 0:
            g.page = uint16_t(unsignedValue(data, length));
            break;
        case 1:
            g.logicalMin = signedValue(data, length);
            break;
        case 2:
            g.logicalMax = signedValue(data, length);
            break;
        case 7:
            g.reportSize = unsignedValue(data, length);
            break;
        case 8:
            g.reportId = uint8_t(unsignedValue(data, length));
            map.UsesReportIds = true;
            break;
        case 9:
            g.reportCount = unsignedValue(data, length);
            break;
        // Push (tag 10) and Pop (tag 11) save and restore the whole global state, and the stack
        // depth is capped at maxNesting.
        case 10:
            if (stack.size() >= maxNesting)
                return fail("push nested too deep");
            stack.push_back(g);
            break;
        case 11:
            if (stack.empty())
                return fail("pop without push");
            g = stack.back();
            stack.pop_back();
            break;
        default:
            break; // physical range, units: not needed
        }
        return true;
    }

    // A four-byte usage carries its page in the upper 16 bits, so 0x000B0020 names usage 0x20 on
    // page 0x0B. A Usage Minimum (tag 1) waits for a Usage Maximum (tag 2) to form a range; a
    // Maximum with no Minimum before it adds nothing.
    void localItem(int tag, uint32_t value, size_t length) {
        std::optional<uint16_t> page;
        if (length == 4)
            page = uint16_t(value >> 16);
        switch (tag) {
        case 0:
            if (usages.size() < maxUsages)
                usages.push_back({page, uint16_t(value), uint16_t(value)});
            break;
        case 1:
            usageMin = value;
            break;
        case 2:
            if (usageMin && usages.size() < maxUsages)
                usages.push_back({page, uint16_t(*usageMin), uint16_t(value)});
            usageMin.reset();
            break;
        default:
            break; // designators, strings, delimiters
        }
    }

    // Every main item ends the local state, so gathered usages and a pending minimum never carry
    // over to the next item.
    bool mainItem(int tag, uint32_t flags) {
        switch (tag) {
        case 8:
            return field(TReportKind::Input, flags);
        case 9:
            return field(TReportKind::Output, flags);
        case 11:
            return field(TReportKind::Feature, flags);
        case 10:
            if (depth >= maxNesting)
                return fail("collections nested too deep");
            // Only the outermost collection sets collectionPage, taken from its first usage or
            // else from the global page. Nested collections keep the outer value.
            if (depth++ == 0)
                collectionPage = usages.empty() ? g.page : pageOf(usages.front());
            break;
        case 12:
            if (depth == 0)
                return fail("end of a collection that was not opened");
            --depth;
            break;
        default:
            break;
        }
        usages.clear();
        usageMin.reset();
        return true;
    }

    uint16_t pageOf(const TUsageEntry& usage) const { return usage.page.value_or(g.page); }

    // Turns the current globals and the gathered usages into one field, then clears the locals as
    // any other main item does.
    bool field(TReportKind kind, uint32_t flags) {
        const uint32_t bits = g.reportSize * g.reportCount;
        // Each kind and report ID keeps its own running bit offset, so the fields of report 1 and
        // of report 2 both start at bit 0.
        uint32_t& offset = offsets[size_t(kind)][g.reportId];
        if (g.reportSize > 32 || g.reportCount > maxReportBits || offset + bits > maxReportBits)
            return fail("report larger than a device can send");
        THidField f;
        f.Kind = kind;
        f.ReportId = g.reportId;
        f.Page = usages.empty() ? g.page : pageOf(usages.front());
        f.CollectionPage = collectionPage;
        f.Variable = flags & 2;
        f.BitOffset = offset;
        f.Size = g.reportSize;
        f.Count = g.reportCount;
        f.LogicalMin = g.logicalMin;
        // A positive minimum with a maximum that reads negative was meant unsigned.
        f.LogicalMax = g.logicalMin >= 0 && g.logicalMax < g.logicalMin
                           ? int32_t(uint32_t(g.logicalMax) & 0x7FFFFFFF)
                           : g.logicalMax;
        const bool constant = flags & 1;
        // A variable field takes one usage per value (Count). An array takes one per logical
        // value, LogicalMax - LogicalMin + 1, clamped to 0..maxUsages, so minimum 1 and maximum 12
        // take twelve usages.
        const size_t wanted = f.Variable
                                  ? f.Count
                                  : size_t(std::clamp<int64_t>(int64_t(f.LogicalMax) - f.LogicalMin + 1, 0,
                                                               int64_t(maxUsages)));
        // Single usages and ranges are expanded in order until wanted is reached; any beyond that
        // are dropped.
        for (const TUsageEntry& entry : usages)
            for (uint32_t u = entry.first; u <= entry.last && f.Usages.size() < wanted; ++u)
                f.Usages.push_back(uint16_t(u));
        offset += bits;
        // Constant fields (padding) and fields with no usages still advanced the offset above but
        // are not kept in the map.
        if (!constant && !f.Usages.empty()) {
            if (map.Fields.size() >= maxFields)
                return fail("too many fields");
            map.Fields.push_back(std::move(f));
        }
        usages.clear();
        usageMin.reset();
        return true;
    }

    THidReportMap& map;
    std::string& error;
    TGlobals g;
    std::vector<TGlobals> stack;
    std::vector<TUsageEntry> usages;
    std::optional<uint32_t> usageMin;
    size_t depth = 0;
    uint16_t collectionPage = 0;
    std::array<std::array<uint32_t, 256>, 3> offsets{};
};
} // namespace

// Past the end of the list, a variable field repeats its last usage. An array index past the end
// has no usage and gives 0, which SetUsages skips.
uint16_t THidField::UsageAt(uint32_t index) const {
    if (Usages.empty())
        return 0;
    if (index < Usages.size())
        return Usages[index];
    return Variable ? Usages.back() : 0;
}

// Finds the end bit of the furthest field of that kind and ID, rounded up to whole bytes. For
// example, a field at bit 16 with size 3 and count 1 ends at bit 19, giving 3 bytes.
size_t THidReportMap::ReportLength(TReportKind kind, uint8_t reportId) const {
    uint32_t bits = 0;
    for (const THidField& f : Fields)
        if (f.Kind == kind && f.ReportId == reportId)
            bits = std::max(bits, f.BitOffset + f.Size * f.Count);
    return (bits + 7) / 8;
}

// Returns the first match in descriptor order.
const THidField* THidReportMap::FindUsage(TReportKind kind, uint16_t page, uint16_t usage) const {
    for (const THidField& f : Fields)
        if (f.Kind == kind && f.Page == page &&
            std::find(f.Usages.begin(), f.Usages.end(), usage) != f.Usages.end())
            return &f;
    return nullptr;
}

bool ParseReportDescriptor(const uint8_t* data, size_t size, THidReportMap& map, std::string& error) {
    return TParser(map, error).Parse(data, size);
}

TInputReport SplitInputReport(const THidReportMap& map, const uint8_t* data, size_t size) {
    TInputReport report;
    size_t skip = 0;
    // The ID byte is taken only when the descriptor declares IDs. Otherwise the whole buffer is
    // data and the ID stays 0.
    if (map.UsesReportIds && size > 0) {
        report.ReportId = data[0];
        skip = 1;
    }
    report.Data.assign(data + skip, data + size);
    // The data is compared with the descriptor's length but not cut to it; SetUsages stops at
    // whatever the data holds.
    report.LengthMismatch = report.Data.size() != map.ReportLength(TReportKind::Input, report.ReportId);
    return report;
}

std::vector<uint16_t> SetUsages(const THidReportMap& map, const TInputReport& report, uint16_t page,
                                size_t limit) {
    std::vector<uint16_t> found;
    const uint32_t available = uint32_t(report.Data.size()) * 8;
    for (const THidField& f : map.Fields) {
        if (f.Kind != TReportKind::Input || f.ReportId != report.ReportId || f.Page != page)
            continue;
        // limit caps the total across all fields, not the count per field.
        for (uint32_t i = 0; i < f.Count && found.size() < limit; ++i) {
            const uint32_t offset = f.BitOffset + i * f.Size;
            if (offset + f.Size > available)
                break; // a short report: what it lacks is not set
            const uint32_t raw = bitsAt(report.Data, offset, f.Size);
            if (f.Variable) {
                if (raw != 0)
                    found.push_back(f.UsageAt(i));
                continue;
            }
            // An array with a negative minimum reads its slot as two's complement: size 8, raw
            // 0xFF and minimum -1 give -1, which is index 0.
            const int64_t value = f.LogicalMin < 0 && f.Size < 32 && raw >> (f.Size - 1)
                                      ? int64_t(raw) - (int64_t(1) << f.Size)
                                      : int64_t(raw);
            if (value < f.LogicalMin || value > f.LogicalMax)
                continue; // out of range: no key pressed in this slot
            // The index into Usages counts from LogicalMin, so minimum 1 and value 3 give
            // Usages[2].
            const uint16_t usage = f.UsageAt(uint32_t(value - f.LogicalMin));
            if (usage != 0)
                found.push_back(usage);
        }
    }
    return found;
}

// Finds the field holding the usage, writes into the saved report for its ID and returns a copy.
// Earlier switches on the same report therefore stay set.
std::vector<uint8_t> THidOutputReports::Switch(uint16_t page, uint16_t usage, bool on) {
    const THidField* f = map.FindUsage(TReportKind::Output, page, usage);
    if (!f)
        return {};
    // Sized once, covering all 256 possible IDs.
    if (last.empty())
        last.resize(256);
    std::vector<uint8_t>& report = last[f->ReportId];
    // Resized on each call to the ID byte plus the descriptor's length; bytes already present keep
    // their bits.
    report.resize(1 + map.ReportLength(TReportKind::Output, f->ReportId));
    report[0] = f->ReportId;
    for (uint32_t i = 0; i < f->Count; ++i) {
        // A variable field writes only the slots whose usage matches, while an array writes only
        // its first slot.
        if (f->Variable ? f->UsageAt(i) != usage : i > 0)
            continue;
        // A variable field takes 1 (or 0) in the usage's slot; an array its index in the first slot.
        const uint32_t value =
            f->Variable ? uint32_t(on)
            : on        ? uint32_t(f->LogicalMin) +
                       uint32_t(std::find(f->Usages.begin(), f->Usages.end(), usage) - f->Usages.begin())
                 : 0;
        // Bits are written least significant first, starting one byte past the ID byte. For
        // example, BitOffset 2, slot 1 and size 1 set bit 3 of report[1].
        for (uint32_t bit = 0; bit < f->Size; ++bit) {
            const uint32_t at = f->BitOffset + i * f->Size + bit;
            uint8_t& byte = report[1 + at / 8];
            byte = uint8_t(value >> bit & 1 ? byte | 1u << (at % 8) : byte & ~(1u << (at % 8)));
        }
    }
    return report;
}

} // namespace devices
