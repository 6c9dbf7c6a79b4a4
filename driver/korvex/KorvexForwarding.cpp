// Call forwarding requests (activate, deactivate, interrogate the parameters or the served numbers):
// the driver keeps the table and redirects incoming calls itself. Each request is confirmed, then
// its indication carries the result.
#include "KorvexDriver.h"
#include "ThreadRole.h"

#include "FacilityReader.h"

#include <algorithm>

namespace korvex {
namespace {

// FACILITY selector for supplementary services, put into every confirmation sent from here.
constexpr std::uint16_t SelectorSupplementary = 3;
// Supplementary service function codes; onFacility routes only these four to onForwarding.
enum : std::uint16_t {
    CfActivate = 9,
    CfDeactivate = 10,
    CfInterrogateParameters = 11,
    CfInterrogateNumbers = 12
};

// Low byte first: 0x3010 becomes the bytes 10 30.
void appendWord(std::vector<std::uint8_t>& out, std::uint16_t value) {
    out.push_back(static_cast<std::uint8_t>(value & 0xFF));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

// Writes a CAPI struct as one length byte and then the body; a body over 255 bytes is cut to 255.
void appendStruct(std::vector<std::uint8_t>& out, std::span<const std::uint8_t> body) {
    const std::size_t size = std::min<std::size_t>(body.size(), 255);
    out.push_back(static_cast<std::uint8_t>(size));
    out.insert(out.end(), body.begin(), body.begin() + static_cast<long>(size));
}

// Facility party number: type, type of number, presentation, digits.
std::string facilityNumber(std::span<const std::uint8_t> body) {
    // Drops the three header bytes and keeps the digits; a body of three bytes or fewer gives an
    // empty number.
    return body.size() > 3 ? std::string(body.begin() + 3, body.end()) : std::string();
}

// Builds the form that facilityNumber reads. An empty number gives an empty body, so appendStruct
// writes a zero-length struct. Byte 1, the type of number, stays 0.
std::vector<std::uint8_t> facilityNumberStruct(const std::string& number) {
    if (number.empty())
        return {};
    std::vector<std::uint8_t> body(3 + number.size());
    body[0] = 0x01; // public party number
    body[2] = 0x80; // presentation allowed
    std::copy(number.begin(), number.end(), body.begin() + 3);
    return body;
}

} // namespace

void TKorvexDriver::onForwarding(std::uint32_t id, std::uint16_t function, std::span<const std::uint8_t> data,
                                 std::uint16_t number) {
    CW_ASSERT_THREAD(platform::DriverThread);
    TFacilityReader request(data);
    // The request starts with a dword handle, which the result echoes as two little-endian words
    // after the info word.
    const std::uint32_t handle = request.Dword();
    std::vector<std::uint8_t> result; // w info; dw handle; the function's result
    appendWord(result, 0);
    appendWord(result, static_cast<std::uint16_t>(handle & 0xFFFF));
    appendWord(result, static_cast<std::uint16_t>(handle >> 16));
    TForwardingTable& table = engine->Forwarding();
    switch (function) {
    case CfActivate: {
        TForwarding forwarding;
        forwarding.procedure = request.Word();
        forwarding.basicService = request.Word();
        forwarding.served = facilityNumber(request.Struct());
        forwarding.target = facilityNumber(request.Struct());
        // Without a target nothing is stored, and the info word in result[0..1] becomes 0x3010,
        // written low byte first.
        if (forwarding.target.empty()) {
            result[0] = 0x10; // 0x3010: nothing to forward to
            result[1] = 0x30;
        } else {
            table.Activate(forwarding);
        }
        break;
    }
    case CfDeactivate: {
        const std::uint16_t procedure = request.Word();
        // The basic service word is read past and not used.
        request.Word();
        table.Deactivate(procedure, facilityNumber(request.Struct()));
        break;
    }
    case CfInterrogateParameters: {
        std::vector<std::uint8_t> list;
        // Each table entry becomes one struct holding the procedure, basic service, served and
        // target numbers, and an empty fifth field. An empty table gives an empty list struct.
        for (const TForwarding& f : table.Entries()) {
            std::vector<std::uint8_t> entry;
            appendWord(entry, f.procedure);
            appendWord(entry, f.basicService);
            appendStruct(entry, facilityNumberStruct(f.served));
            appendStruct(entry, facilityNumberStruct(f.target));
            appendStruct(entry, {});
            appendStruct(list, entry);
        }
        appendStruct(result, list);
        break;
    }
    // Only functions 9 to 12 arrive here, so this serves CfInterrogateNumbers: a list holding one
    // struct with the account's user number.
    default: { // the served numbers: the account's own
        std::vector<std::uint8_t> list;
        appendStruct(list, facilityNumberStruct(engine->Account().user));
        appendStruct(result, list);
        break;
    }
    }
    // The confirmation parameter is the function word, then a two-byte struct with info 0, so
    // every request is confirmed as accepted. Its real outcome travels in the indication sent
    // right after.
    const std::uint8_t confirmed[] = {static_cast<std::uint8_t>(function & 0xFF),
                                      static_cast<std::uint8_t>(function >> 8), 2, 0, 0};
    facilityConf(id, 0, SelectorSupplementary, confirmed, number);
    supplementaryInd(id, function, result);
}

} // namespace korvex
