// Service selection and listen masks of the CAPI client.
#include "CapiServices.h"

#include "capi20_abi.h"

#include <array>

static_assert(DataB3Layout::Length == CAPI_DATA_B3_LEN64);
static_assert(DataB3Layout::Data64 == CAPI_DATA_B3_DATA64_OFFSET);

namespace {
constexpr std::array<uint8_t, 2> hlcTelephony = {0x91, 0x81};
constexpr std::array<uint8_t, 2> hlcFax = {0x91, 0x84};
constexpr std::array<uint8_t, 4> llcReq = {0x00, 0xC0, 0x90, 0xA5};
constexpr std::array<uint8_t, 3> llcResp = {0x91, 0x90, 0xA5};

const std::array<TCipService, 4> services = {{
    {1, 1, 1, 0, hlcTelephony}, // CIPVoice: speech
    {2, 0, 0, 0, {}},           // CIPData_X75: unrestricted digital information
    {17, 4, 4, 4, hlcFax},      // CIPFax: group 2/3 facsimile
    {24, 1, 1, 0, {}},          // CIPMsg: message handling
}};

constexpr std::array<uint32_t, 7> cipMaskBits = {
    0x00010012, // Telephony: speech, 3.1 kHz audio, telephony
    0x00020010, // Fax_G2_G3: 3.1 kHz audio, fax group 2/3
    1u << 2,    // Data_64
    1u << 8,    // Data_56
    0x00040004, // Fax_G4
    1u << 3,    // Data_Standard
    1u << 24,   // Msg
};
} // namespace

const TCipService& CipService(TCIPType cip) {
    return services.at(static_cast<size_t>(cip));
}

uint32_t CipMask(TCIPMasks masks, bool wideband) {
    uint32_t mask = 0;
    for (size_t i = 0; i < cipMaskBits.size(); ++i)
        if (masks.Contains(static_cast<TCIPMask>(i)))
            mask |= cipMaskBits[i];
    if (wideband)
        mask |= 1u << 5;
    return mask;
}

uint32_t InfoMask(TInfoMasks masks) {
    uint32_t mask = masks.ToBits();
    if (masks.Contains(TInfoMask::SendingComplete))
        mask = (mask & ~(1u << static_cast<unsigned>(TInfoMask::SendingComplete))) | (1u << 12);
    return mask;
}

std::span<const uint8_t> WidebandLlcConnectReq() {
    return llcReq;
}
std::span<const uint8_t> WidebandLlcConnectResp() {
    return llcResp;
}
