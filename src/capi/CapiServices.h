// The service table of the CAPI client: CIP value, B protocols and high layer compatibility per
// `CIP`, the LISTEN_REQ masks, the wideband compatibility bytes and the 64-bit DATA_B3 layout.
#pragma once

#include "CapiTypes.h"

#include <cstdint>
#include <span>

struct TCipService {
    uint16_t CipValue;
    uint16_t B1;
    uint16_t B2;
    uint16_t B3;
    std::span<const uint8_t> Hlc; // high layer compatibility of CONNECT_REQ; empty for none
};

const TCipService& CipService(TCIPType cip);

// CIP mask of LISTEN_REQ; `wideband` adds bit 5 (7 kHz telephony).
uint32_t CipMask(TCIPMasks masks, bool wideband);

// Info mask of LISTEN_REQ: bit for bit, except SendingComplete, which is bit 12.
uint32_t InfoMask(TInfoMasks masks);

// Low layer compatibility bodies for 7 kHz speech.
std::span<const uint8_t> WidebandLlcConnectReq();
std::span<const uint8_t> WidebandLlcConnectResp();

// DATA_B3_REQ / DATA_B3_IND in the 64-bit form: 30 bytes, the 32-bit Data field 0, Data64 after
// Flags.
namespace DataB3Layout {
inline constexpr uint32_t Length = 30;
inline constexpr uint32_t Ncci = 8;
inline constexpr uint32_t Data32 = 12;
inline constexpr uint32_t DataLength = 16;
inline constexpr uint32_t DataHandle = 18;
inline constexpr uint32_t Flags = 20;
inline constexpr uint32_t Data64 = 22;
} // namespace DataB3Layout
