// FACILITY (DTMF, hold and retrieve), the "KORV" manufacturer extension, speech indications,
// short messages and statistics.
#include "KorvexDriver.h"
#include "ThreadRole.h"

#include "CapiTypes.h"

#include <algorithm>
#include <array>

namespace korvex {

namespace {
// FACILITY selectors are 1 for DTMF and 3 for supplementary services; the constants that follow
// are function codes within each.
constexpr std::uint16_t SelectorDtmf = 1;
constexpr std::uint16_t SelectorSupplementary = 3;
constexpr std::uint16_t DtmfListenOn = 1;
constexpr std::uint16_t DtmfListenOff = 2;
constexpr std::uint16_t DtmfSend = 3;
constexpr std::uint16_t SsGetSupported = 0;
constexpr std::uint16_t SsListen = 1;
constexpr std::uint16_t SsHold = 2;
constexpr std::uint16_t SsRetrieve = 3;
// Info values carried inside the parameter struct of confirmations and indications, not in the
// confirmation's own info word.
constexpr std::uint16_t SsNotSupported = 0x300E;
constexpr std::uint16_t SsNotAllowed = 0x3010;
constexpr std::uint16_t SsTransfer = 6;
constexpr std::uint16_t SsConferenceBegin = 7;
constexpr std::uint16_t SsConferenceEnd = 8;
constexpr std::uint16_t SsForwardActivate = 9;
constexpr std::uint16_t SsForwardDeactivate = 10;
constexpr std::uint16_t SsForwardInterrogateParameters = 11;
constexpr std::uint16_t SsForwardInterrogateNumbers = 12;
constexpr std::uint16_t SsDeflect = 13;
// What the driver does: hold and retrieve (bit 0), explicit call transfer (bit 2), the conference it
// mixes itself (bit 3), call forwarding (bit 4), call deflection of a ringing call (bit 5) and message
// waiting (bit 8). Terminal portability, CCBS and malicious call identification have no SIP
// counterpart here: their bits stay clear.
constexpr std::uint32_t SupportedServices = 0x13D;
// Notification function codes sent unasked in supplementary indications.
constexpr std::uint16_t RemoteHoldNotify = 0x8000;
constexpr std::uint16_t RemoteRetrieveNotify = 0x8001;
constexpr std::uint16_t MessageWaitingNotify = 0x8014;

// The only speech rates accepted from the KORV rate request; any other rate falls back to 8000.
constexpr std::array<std::uint32_t, 7> programRates{8000, 11025, 16000, 22050, 32000, 44100, 48000};

// Packs each value as a little-endian word: words({1, 0x300E}) gives 01 00 0E 30.
std::vector<std::uint8_t> words(std::initializer_list<std::uint16_t> values) {
    std::vector<std::uint8_t> out;
    for (std::uint16_t v : values) {
        out.push_back(static_cast<std::uint8_t>(v & 0xFF));
        out.push_back(static_cast<std::uint8_t>(v >> 8));
    }
    return out;
}

// {w function; st{w info [, extra]}}
std::vector<std::uint8_t> ssParameter(std::uint16_t function, std::uint16_t info,
                                      std::span<const std::uint8_t> extra = {}) {
    // For example, ssParameter(2, 0x3010) gives 02 00 02 10 30: a function word, then a two-byte
    // struct. Extra bytes lengthen the struct.
    std::vector<std::uint8_t> out = words({function});
    out.push_back(static_cast<std::uint8_t>(2 + extra.size()));
    const auto infoBytes = words({info});
    out.insert(out.end(), infoBytes.begin(), infoBytes.end());
    out.insert(out.end(), extra.begin(), extra.end());
    return out;
}
} // namespace

void TKorvexDriver::facilityConf(std::uint32_t id, std::uint16_t info, std::uint16_t selector,
                                 std::span<const std::uint8_t> param, std::uint16_t number) {
    // Layout is dword PLCI or NCCI, word info, word selector, struct parameter; the request's
    // message number is echoed back.
    TCapiMessage m = start(CapiCmd::Facility, CapiSub::Conf, number);
    m.AppendDword(id);
    m.AppendWord(info);
    m.AppendWord(selector);
    m.AppendStruct(param);
    push(m);
}

void TKorvexDriver::supplementaryInd(std::uint32_t id, std::uint16_t function,
                                     std::span<const std::uint8_t> data) {
    // Built as the function word, one length byte, then the data. Unlike facilityConf, no request
    // message number is passed to start.
    std::vector<std::uint8_t> param = words({function});
    param.push_back(static_cast<std::uint8_t>(data.size()));
    param.insert(param.end(), data.begin(), data.end());
    TCapiMessage m = start(CapiCmd::Facility, CapiSub::Ind);
    m.AppendDword(id);
    m.AppendWord(SelectorSupplementary);
    m.AppendStruct(param);
    push(m);
}

void TKorvexDriver::onFacility(TCapiMessage& m) {
    const std::uint32_t id = m.ReadDword();
    const std::uint16_t selector = m.ReadWord();
    const std::span<const std::uint8_t> raw = m.ReadStruct();
    const std::vector<std::uint8_t> param(raw.begin(), raw.end());
    // The low word of a PLCI or NCCI is the PLCI.
    const auto plci = static_cast<std::uint16_t>(id & 0xFFFF);
    // Reads a little-endian word at an offset, or 0 past the end, so an empty parameter reads as
    // function 0.
    const auto word = [&param](std::size_t at) {
        return at + 1 < param.size() ? static_cast<std::uint16_t>(param[at] | (param[at + 1] << 8))
                                     : std::uint16_t{0};
    };
    if (selector == SelectorDtmf) {
        const std::uint16_t function = word(0);
        std::uint16_t info = 0;
        if (function == DtmfSend) {
            // w function, w tone duration, w gap, st digits
            std::string digits;
            // Digits start at byte 7, after their length byte at 6. The length is cut to the bytes
            // present, so a claimed 10 with 3 bytes left copies 3.
            if (param.size() > 6) {
                const std::size_t length = std::min<std::size_t>(param[6], param.size() - 7);
                digits.assign(param.begin() + 7, param.begin() + 7 + static_cast<long>(length));
            }
            info = engine->SendDigits(plci, digits) ? 0 : 0x2002;
        } else if (function != DtmfListenOn && function != DtmfListenOff) {
            info = 0x300B; // facility function not supported
        }
        // The outcome goes in the parameter word, while the confirmation's own info stays 0.
        // Listen on and off are answered with 0, and nothing else is done for them here.
        facilityConf(id, 0, selector, words({info}), m.MessageNumber());
        return;
    }
    if (selector != SelectorSupplementary) {
        // Any other selector gets 0x300B in the info word itself and an empty parameter.
        facilityConf(id, 0x300B, selector, {}, m.MessageNumber());
        return;
    }
    const std::uint16_t function = word(0);
    switch (function) {
    case SsGetSupported: {
        // The supported mask is sent as a little-endian dword; its upper two bytes are zero
        // because the mask fits in 16 bits.
        const std::uint8_t mask[] = {SupportedServices & 0xFF, (SupportedServices >> 8) & 0xFF, 0, 0};
        facilityConf(id, 0, selector, ssParameter(function, 0, mask), m.MessageNumber());
        return;
    }
    case SsListen:
        // The request's notification mask is not read; listen is just acknowledged.
        facilityConf(id, 0, selector, ssParameter(function, 0), m.MessageNumber());
        return;
    case SsHold:
    case SsRetrieve: {
        TCallState* call = state(plci);
        const bool hold = function == SsHold;
        // Refused without a live call or when the engine declines. The HoldResult indication
        // carries the outcome of an accepted request.
        const bool ok = call && !call->ended && engine->Hold(plci, hold);
        facilityConf(id, 0, selector, ssParameter(function, ok ? 0 : SsNotAllowed), m.MessageNumber());
        if (ok && hold)
            endB3(plci, *call); // the microphone must not keep flowing to the held call
        return;
    }
    case SsTransfer: {
        // st{dw the other call}
        const std::uint32_t other =
            param.size() >= 7 ? static_cast<std::uint32_t>(param[3] | param[4] << 8) : 0;
        // Bytes 3 and 4 are the low word of the struct's dword, used as the other call's PLCI; a
        // parameter shorter than 7 bytes gives 0.
        TCallState* call = state(plci);
        const bool started =
            call && !call->ended && engine->Transfer(plci, static_cast<std::uint16_t>(other));
        // Only whether the transfer started is confirmed; TransferResult reports how it went.
        facilityConf(id, 0, selector, ssParameter(function, started ? 0 : SsNotAllowed), m.MessageNumber());
        return;
    }
    case SsConferenceBegin:
    case SsConferenceEnd:
        // Every call with speech joins; the mode stays until ended, so later calls join too.
        engine->SetConference(function == SsConferenceBegin);
        facilityConf(id, 0, selector, ssParameter(function, 0), m.MessageNumber());
        // Followed at once by an indication with info 0.
        supplementaryInd(id, function, words({0}));
        return;
    case SsDeflect: {
        // w presentation; st number (facility form: type, plan, presentation, digits); st subaddress
        std::string number;
        // Bytes 3 and 4 are the presentation, byte 5 is the number struct's length, and bytes 6 to
        // 8 are its header. Digits therefore run from byte 9 up to 6 plus the length: a 7-byte
        // struct for "1234" copies bytes 9 to 12.
        if (param.size() > 6 && param[5] >= 3) {
            const std::size_t length = std::min<std::size_t>(param[5], param.size() - 6);
            number.assign(param.begin() + 9, param.begin() + 6 + static_cast<long>(length));
        }
        TCallState* call = state(plci);
        const bool live = call && !call->ended;
        // The confirmation always carries info 0; the outcome comes in an indication addressed to
        // the PLCI.
        facilityConf(id, 0, selector, ssParameter(function, 0), m.MessageNumber());
        if (live && engine->CanDeflect(plci, number)) {
            // The result first: the call's DISCONNECT_IND follows the redirection.
            supplementaryInd(plci, function, words({0}));
            engine->Deflect(plci, number);
        } else if (!live || !engine->PassOn(plci, number)) {
            supplementaryInd(plci, function, words({SsNotAllowed}));
        } // else an answered call was referred on: DeflectResult reports how it went
        return;
    }
    case SsForwardActivate:
    case SsForwardDeactivate:
    case SsForwardInterrogateParameters:
    case SsForwardInterrogateNumbers: {
        // param[2] is the forwarding struct's length, cut to the bytes present. onForwarding gets
        // only the struct body, which is empty for a three-byte parameter.
        const std::size_t length = param.size() > 2 ? std::min<std::size_t>(param[2], param.size() - 3) : 0;
        onForwarding(id, function, std::span(param).subspan(std::min<std::size_t>(3, param.size()), length),
                     m.MessageNumber());
        return;
    }
    default:
        // Unknown functions are confirmed with SsNotSupported inside the parameter.
        facilityConf(id, 0, selector, ssParameter(function, SsNotSupported), m.MessageNumber());
        return;
    }
}

void TKorvexDriver::onManufacturer(TCapiMessage& m) {
    const std::uint32_t id = m.ReadDword();
    const std::string magic =
        std::string(reinterpret_cast<const char*>(
                        m.CurrentPointer() ? m.CurrentPointer() : reinterpret_cast<const std::uint8_t*>("")),
                    std::min<std::uint32_t>(4, m.Remaining()));
    // With fewer than four bytes left, magic is shorter than "KORV". Such messages, like any other
    // manufacturer message, are dropped without a confirmation.
    if (magic != "KORV")
        return;
    m.Skip(4);
    const std::uint8_t function = m.ReadByte();
    const auto plci = static_cast<std::uint16_t>(id & 0xFFFF);
    switch (function) {
    case 0: {
        // One byte sets tracing, with nonzero meaning on; the confirmation follows.
        trace = m.ReadByte() != 0;
        engine->SetTrace(trace);
        TCapiMessage confirmation;
        startKorv(confirmation, CapiSub::Conf, id, 0, m.MessageNumber());
        push(confirmation);
        return;
    }
    case 5: {
        const std::span<const std::uint8_t> body = m.ReadStruct();
        const std::uint32_t wanted =
            body.size() >= 2 ? static_cast<std::uint32_t>(body[0] | (body[1] << 8)) : 8000;
        // A rate missing from the body, or not in programRates, becomes 8000. The confirmation
        // returns the rate used: 44100 is sent as the bytes 1, 0x44, 0xAC.
        appRate =
            std::find(programRates.begin(), programRates.end(), wanted) != programRates.end() ? wanted : 8000;
        engine->SetAppRate(appRate);
        TCapiMessage confirmation;
        startKorv(confirmation, CapiSub::Conf, id, 5, m.MessageNumber());
        const std::uint8_t answer[] = {1, static_cast<std::uint8_t>(appRate & 0xFF),
                                       static_cast<std::uint8_t>(appRate >> 8)};
        confirmation.AppendStruct(answer);
        push(confirmation);
        return;
    }
    case 9: {
        const std::span<const std::uint8_t> number = m.ReadStruct();
        m.ReadByte(); // a length that wraps at 256: the text is the rest of the message
        std::string text;
        if (const std::uint8_t* p = m.CurrentPointer())
            text.assign(reinterpret_cast<const char*>(p), m.Remaining());
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
            text.pop_back();
        // No confirmation is sent here. The message number waits in pendingMessages until
        // MessageResult confirms it, oldest first.
        pendingMessages.push_back(m.MessageNumber());
        engine->SendMessage(std::string(number.begin(), number.end()), text);
        return;
    }
    case 13: {
        const std::span<const std::uint8_t> password = m.ReadStruct();
        engine->RetryWithPassword(std::string(password.begin(), password.end()));
        return;
    }
    case 32:
    case 33: {
        const std::span<const std::uint8_t> number = m.ReadStruct();
        const std::string text(number.begin(), number.end());
        if (function == 32)
            engine->SubscribePresence(text);
        else
            engine->UnsubscribePresence(text);
        return;
    }
    case 35: {
        const std::span<const std::uint8_t> user = m.ReadStruct();
        const std::span<const std::uint8_t> password = m.ReadStruct();
        startWebSync(std::string(user.begin(), user.end()), std::string(password.begin(), password.end()));
        return;
    }
    case 30: // speech only flows on an NCCI; the program also sends these for PLCIs
        // A nonzero high word marks an NCCI.
        if (id >= 0x10000)
            engine->DeliverSpeechNow(plci);
        return;
    case 31:
        if (id >= 0x10000)
            engine->DropSpeechBlock(plci);
        return;
    default:
        return; // not used by this driver
    }
}

void TKorvexDriver::SpeechBlock(std::uint16_t plci, const std::vector<std::uint8_t>& block) {
    CW_ASSERT_THREAD(platform::DriverThread);
    TCallState* call = state(plci);
    // Speech is delivered only to a known call with B3 up.
    if (!call || !call->b3)
        return;
    TCapiMessage m = start(CapiCmd::DataB3, CapiSub::Ind);
    m.AppendDword(ncciOf(plci));
    m.AppendDword(0); // 32-bit data field unused
    m.AppendWord(static_cast<std::uint16_t>(block.size()));
    m.AppendWord(0);  // handle, set by the queue
    m.AppendWord(0);  // flags
    m.AppendQword(0); // 64-bit data pointer, set by the queue
    // The DATA_B3_IND header and the speech are joined into one buffer for the queue.
    std::vector<std::uint8_t> bytes(m.Bytes(), m.Bytes() + m.Length());
    bytes.insert(bytes.end(), block.begin(), block.end());
    queue.PushData(std::move(bytes), ncciOf(plci));
}

void TKorvexDriver::DigitReceived(std::uint16_t plci, char digit) {
    CW_ASSERT_THREAD(platform::DriverThread);
    TCallState* call = state(plci);
    if (!call)
        return;
    TCapiMessage m = start(CapiCmd::Facility, CapiSub::Ind);
    // Addressed to the NCCI once B3 is up, and to the PLCI otherwise; the digit goes as a one-byte
    // struct.
    m.AppendDword(call->b3 ? ncciOf(plci) : plci);
    m.AppendWord(SelectorDtmf);
    m.AppendText(std::string(1, digit));
    push(m);
}

void TKorvexDriver::HoldResult(std::uint16_t plci, bool hold, std::uint16_t info) {
    CW_ASSERT_THREAD(platform::DriverThread);
    const auto data = words({info});
    supplementaryInd(plci, hold ? SsHold : SsRetrieve, data);
}

void TKorvexDriver::RemoteHold(std::uint16_t plci, bool held) {
    CW_ASSERT_THREAD(platform::DriverThread);
    // These notifications carry no data, only a zero-length struct.
    supplementaryInd(plci, held ? RemoteHoldNotify : RemoteRetrieveNotify, {});
}

void TKorvexDriver::MessageReceived(const std::string& name, const std::string& number,
                                    const std::string& text) {
    CW_ASSERT_THREAD(platform::DriverThread);
    TCapiMessage m;
    // KORV function 9 indication on the controller: name, number and text structs, then a zero
    // byte.
    startKorv(m, CapiSub::Ind, Controller, 9);
    m.AppendText(name);
    m.AppendText(number);
    m.AppendText(text);
    m.AppendByte(0);
    push(m);
}

void TKorvexDriver::PresenceChanged(const std::string& number, TPresence state) {
    CW_ASSERT_THREAD(platform::DriverThread);
    TCapiMessage m;
    // Function 16 carries the presence state as one byte, then the number.
    startKorv(m, CapiSub::Ind, Controller, 16);
    m.AppendByte(static_cast<std::uint8_t>(state));
    m.AppendText(number);
    push(m);
}

void TKorvexDriver::MessagesWaiting(std::uint32_t count, const std::string& mailbox) {
    CW_ASSERT_THREAD(platform::DriverThread);
    // w basic service; dw messages; w; w; st controlling user number (facility form); st; st;
    // st called number.
    std::vector<std::uint8_t> data =
        words({0, static_cast<std::uint16_t>(count & 0xFFFF), static_cast<std::uint16_t>(count >> 16), 0, 0});
    // After the leading basic service word 0, the count is split into low and high words, so 3
    // gives 03 00 00 00. An empty mailbox gives an empty struct; otherwise it gets the same header
    // that facilityNumberStruct writes.
    const std::string controlling =
        mailbox.empty() ? std::string() : std::string("\x01\x00\x80", 3) + mailbox;
    const std::string called = "\x80" + engine->Account().user;
    // Each of the four structs is cut to 255 bytes.
    for (const std::string& text : {controlling, std::string(), std::string(), called}) {
        const std::size_t size = std::min<std::size_t>(text.size(), 255);
        data.push_back(static_cast<std::uint8_t>(size));
        data.insert(data.end(), text.begin(), text.begin() + static_cast<long>(size));
    }
    supplementaryInd(Controller, MessageWaitingNotify, data);
}

void TKorvexDriver::NeighbourChanged(const TNeighbour& neighbour) {
    CW_ASSERT_THREAD(platform::DriverThread);
    TCapiMessage m;
    // Function 15 carries the URI, the host, a dword TTL and the software, with the texts as
    // structs.
    startKorv(m, CapiSub::Ind, Controller, 15);
    m.AppendText(neighbour.uri);
    m.AppendText(neighbour.host);
    m.AppendDword(neighbour.ttl);
    m.AppendText(neighbour.software);
    push(m);
}

void TKorvexDriver::MessageResult(const std::string& status) {
    CW_ASSERT_THREAD(platform::DriverThread);
    // Pairs each result with the oldest pending message request; with none pending, message number
    // 0 is used.
    const std::uint16_t number = pendingMessages.empty() ? 0 : pendingMessages.front();
    if (!pendingMessages.empty())
        pendingMessages.pop_front();
    TCapiMessage m;
    startKorv(m, CapiSub::Conf, Controller, 9, number);
    m.AppendText(status);
    push(m);
}

void TKorvexDriver::TransferResult(std::uint16_t plci, std::uint16_t info) {
    CW_ASSERT_THREAD(platform::DriverThread);
    supplementaryInd(plci, SsTransfer, words({info}));
}

void TKorvexDriver::DeflectResult(std::uint16_t plci, std::uint16_t info) {
    CW_ASSERT_THREAD(platform::DriverThread);
    supplementaryInd(plci, SsDeflect, words({info}));
}

void TKorvexDriver::CallText(std::uint16_t plci, const std::string& text) {
    CW_ASSERT_THREAD(platform::DriverThread);
    TCapiMessage m = start(CapiCmd::Info, CapiSub::Ind);
    m.AppendDword(plci);
    m.AppendWord(0x007E); // user-user information
    // The text is cut to one byte less than MaxStructBody.
    m.AppendUserUserData(text.substr(0, TCapiMessage::MaxStructBody - 1));
    push(m);
}

void TKorvexDriver::Statistics(std::uint16_t plci, const TStatValues& values) {
    CW_ASSERT_THREAD(platform::DriverThread);
    TCallState* call = state(plci);
    if (!call)
        return;
    TCapiMessage m;
    // Function 10, addressed like DigitReceived: each value as a dword in order, then an empty
    // struct.
    startKorv(m, CapiSub::Ind, call->b3 ? ncciOf(plci) : plci, 10);
    for (std::uint32_t v : values)
        m.AppendDword(v);
    m.AppendEmptyStruct();
    push(m);
}

} // namespace korvex
