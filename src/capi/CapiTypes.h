// Command and subcommand values of CAPI 2.0 messages and the published enumerations and sets of the
// CAPI client (services, listen masks, call status).
#pragma once

#include <cstdint>
#include <initializer_list>

// The ISDN adapter, the driver library over the installed CAPI (libcapi20): opened when the name is
// blank, and the one that makes the program an ISDN telephone (its file name compared ignoring case).
inline constexpr const char* IsdnCapiFileName = "libcapi2032.so";

namespace CapiCmd {
inline constexpr uint8_t Alert = 0x01;
inline constexpr uint8_t Connect = 0x02;
inline constexpr uint8_t ConnectActive = 0x03;
inline constexpr uint8_t Disconnect = 0x04;
inline constexpr uint8_t Listen = 0x05;
inline constexpr uint8_t Info = 0x08;
inline constexpr uint8_t SelectBProtocol = 0x41;
inline constexpr uint8_t Facility = 0x80;
inline constexpr uint8_t ConnectB3 = 0x82;
inline constexpr uint8_t ConnectB3Active = 0x83;
inline constexpr uint8_t DisconnectB3 = 0x84;
inline constexpr uint8_t DataB3 = 0x86;
inline constexpr uint8_t ConnectB3T90Active = 0x88;
inline constexpr uint8_t Manufacturer = 0xFF;
} // namespace CapiCmd

namespace CapiSub {
inline constexpr uint8_t Req = 0x80;
inline constexpr uint8_t Conf = 0x81;
inline constexpr uint8_t Ind = 0x82;
inline constexpr uint8_t Resp = 0x83;
} // namespace CapiSub

// A set of enumeration values; the ordinal of a value is its bit number.
template <typename E, typename Bits = uint32_t> class TEnumSet {
public:
    constexpr TEnumSet() = default;
    constexpr TEnumSet(std::initializer_list<E> values) {
        for (E v : values)
            Include(v);
    }
    constexpr void Include(E v) { bits_ |= bit(v); }
    constexpr void Exclude(E v) { bits_ &= static_cast<Bits>(~bit(v)); }
    constexpr bool Contains(E v) const { return (bits_ & bit(v)) != 0; }
    constexpr bool Empty() const { return bits_ == 0; }
    constexpr Bits ToBits() const { return bits_; }
    static constexpr TEnumSet FromBits(Bits b) {
        TEnumSet s;
        s.bits_ = b;
        return s;
    }
    friend constexpr bool operator==(const TEnumSet&, const TEnumSet&) = default;

private:
    static constexpr Bits bit(E v) { return static_cast<Bits>(Bits{1} << static_cast<unsigned>(v)); }
    Bits bits_ = 0;
};

enum class TCIPType { CIPVoice, CIPData_X75, CIPFax, CIPMsg };

enum class TCIPMask { Telephony, Fax_G2_G3, Data_64, Data_56, Fax_G4, Data_Standard, Msg };
using TCIPMasks = TEnumSet<TCIPMask>;

enum class TInfoMask {
    Cause,
    DateTime,
    Display,
    UserUser,
    Progression,
    FacilityInfo,
    Charging,
    CalledNumber,
    ChannelInfo,
    EarlyB3Connect,
    RedirectionInfo,
    SendingComplete
};
using TInfoMasks = TEnumSet<TInfoMask, uint16_t>;

enum class TCallStatus {
    IDLE,
    Listening,
    ConnectNotify,
    Connected,
    DisconnectNotify,
    HoldConfirm,
    HoldReject,
    RetrieveConfirm,
    SuspendNotify,
    ResumeNotify,
    HoldNotify,
    RetrieveNotify,
    BeginConference,
    GetSupplementServicesNotify,
    TransferAlertedNotify,
    TransferActiveNotify,
    DivertingNotify
};
