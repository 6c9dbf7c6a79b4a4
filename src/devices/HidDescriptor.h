// HID report descriptors: the fields of a device's input and output reports, the usages set in an
// input report, and output reports with one usage switched on or off. Qt-free, no device access.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace devices {

// Usage pages the telephones use.
enum THidPage : uint16_t {
    PageConsumer = 0x0C,
    PageLed = 0x08,
    PageTelephony = 0x0B,
};

enum class TReportKind { Input, Output, Feature };

// One main item: count values of size bits each, at bitOffset of the report's data (after its ID).
struct THidField {
    TReportKind Kind = TReportKind::Input;
    uint8_t ReportId = 0;
    uint16_t Page = 0;
    uint16_t CollectionPage = 0; // the page of the top-level collection the field belongs to
    bool Variable = false;       // a value per usage; otherwise an array of usage indices
    uint32_t BitOffset = 0;
    uint32_t Size = 0;
    uint32_t Count = 0;
    int32_t LogicalMin = 0;
    int32_t LogicalMax = 0;
    // Variable: the usage of each value (the last one repeats); array: the usage of each value from
    // LogicalMin on (none beyond the list).
    std::vector<uint16_t> Usages;

    uint16_t UsageAt(uint32_t index) const;
};

struct THidReportMap {
    std::vector<THidField> Fields;
    bool UsesReportIds = false;

    // Data bytes (without the ID byte) a report of this kind and ID carries; 0 when there is none.
    size_t ReportLength(TReportKind kind, uint8_t reportId) const;
    // A field of this kind with the usage on the page, or nullptr.
    const THidField* FindUsage(TReportKind kind, uint16_t page, uint16_t usage) const;
};

// Parses a descriptor; false with the reason in error when it is malformed or too large. Whatever was
// parsed before the fault is kept.
bool ParseReportDescriptor(const uint8_t* data, size_t size, THidReportMap& map, std::string& error);

// An input report as hidapi reads it (the ID byte first when the device uses IDs).
struct TInputReport {
    uint8_t ReportId = 0;
    std::vector<uint8_t> Data; // the report without its ID byte
    // The report is longer or shorter than the descriptor says (decoded as far as it goes).
    bool LengthMismatch = false;
};
TInputReport SplitInputReport(const THidReportMap& map, const uint8_t* data, size_t size);

// Usages of the page set in the report: variable values that are not zero, array entries inside the
// logical range; in field order, at most `limit`.
std::vector<uint16_t> SetUsages(const THidReportMap& map, const TInputReport& report, uint16_t page,
                                size_t limit);

// Keeps the last output report of each ID so that switching one LED leaves the others as they were.
class THidOutputReports {
public:
    explicit THidOutputReports(const THidReportMap& map) : map(map) {}
    // The whole report (ID byte first, 0 without IDs) with the usage switched; empty when no output
    // field has the usage.
    std::vector<uint8_t> Switch(uint16_t page, uint16_t usage, bool on);

private:
    const THidReportMap& map;
    std::vector<std::vector<uint8_t>> last; // by report ID: ID byte + data
};

} // namespace devices
