// Parameter encodings and the call-control indications that tests inject through the scripted driver.
#pragma once

#include "ScriptedCapiDriver.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace scripted {

inline Message Word(uint16_t v) {
    return {uint8_t(v), uint8_t(v >> 8)};
}
inline Message Dword(uint32_t v) {
    return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
}
// A CAPI struct: its length, the head bytes (type and presentation octets), then the text.
inline Message Struct(const std::string& text, const Message& head = {}) {
    Message s(1 + head.size() + text.size());
    s[0] = uint8_t(head.size() + text.size());
    std::copy(text.begin(), text.end(), std::copy(head.begin(), head.end(), s.begin() + 1));
    return s;
}
inline Message Join(std::initializer_list<Message> parts) {
    Message all;
    for (const Message& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

// CONNECT_IND of a voice call: the called number, the caller's number and optional name (the calling
// subaddress).
inline Message ConnectIndication(uint16_t number, uint32_t plci, const std::string& calling,
                                 const std::string& called = "100", const std::string& name = "") {
    return MakeMessage(1, 0x02, 0x82, number,
                       Join({Dword(plci),
                             {16, 0},
                             Struct(called, {0x80}),
                             Struct(calling, {0x00, 0x80}),
                             {0},
                             name.empty() ? Message{0} : Struct(name, {0x80}),
                             {0},
                             {0},
                             {0},
                             {0}}));
}
inline Message ConnectActiveIndication(uint16_t number, uint32_t plci) {
    return MakeMessage(1, 0x03, 0x82, number, Join({Dword(plci), {0, 0, 0}}));
}
inline Message ConnectB3ActiveIndication(uint16_t number, uint32_t ncci) {
    return MakeMessage(1, 0x83, 0x82, number, Join({Dword(ncci), {0}}));
}
inline Message DisconnectIndication(uint16_t number, uint32_t plci, uint16_t reason = 0x3490) {
    return MakeMessage(1, 0x04, 0x82, number, Join({Dword(plci), Word(reason)}));
}

// A "KORV" indication of the SIP driver: its function number, then the function's data.
inline Message KorvIndication(uint16_t number, uint8_t function, const Message& data) {
    return MakeMessage(1, 0xFF, 0x82, number, Join({Dword(1), {'K', 'O', 'R', 'V', function}, data}));
}
// The registration report: state 0 not registered, 1 registering, 2 registered; the account as
// "<user@domain>" or "user@domain"; the reason of a failure; no notice, no TLS.
inline Message RegistrationReport(uint16_t number, uint8_t state, const std::string& account,
                                  const std::string& reason = "") {
    return KorvIndication(number, 2, Join({{state}, Struct(account), Struct(reason), {0, 0}}));
}

} // namespace scripted
