// TCapi20: the manufacturer messages - the SIP stack's "KORV" requests, confirmations and indications
// (registration, sample rate, short messages, statistics, SIP trace, presence, web contacts) and the
// D-channel trace of an AVM controller ("AVM!").
#include "TFCapi20.h"

#include "CapiText.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <ctime>
#include <map>
#include <shared_mutex>

namespace {

// Builds and sends the SIP stack's manufacturer requests, each starting with a controller dword,
// the four identifier bytes and a function byte. Decodes the confirmations and indications that
// come back into Raise events, trace lines and member state such as the sample rate, the
// linear-PCM flag and the statistics. HandleManufacturerConf and HandleManufacturerInd peek at the
// identifier, then dispatch on the function byte, and the indication path answers with a response
// echoing identifier and function. TSharedText interns strings in one process-wide table so a
// statistics record can carry text as a small id.
constexpr std::array<uint8_t, 4> korv = {'K', 'O', 'R', 'V'};
constexpr std::array<uint8_t, 4> avm = {'A', 'V', 'M', '!'};

// The process-wide table behind TSharedText: each distinct text once, never removed.
struct TTextTable {
    std::shared_mutex lock;
    // Slot 0 holds nullptr, so id 0 means the empty text and the first interned text gets id 1.
    // Each pointer refers to a key of ids, which stays in place because std::map nodes do not move
    // on insertion.
    std::vector<const std::string*> byId{nullptr};
    std::map<std::string, uint32_t> ids;
};
TTextTable& textTable() {
    static TTextTable table;
    return table;
}

std::string readString(TCapiMessage& message) {
    return CapiText::FromReceived(message.ReadStruct());
}

// Turns the seven fields of a trace frame's timestamp into a time point. Returns nullopt for an
// impossible date such as February 30, for a time field out of range, or for a local time mktime
// cannot represent.
std::optional<std::chrono::system_clock::time_point> frameTime(int year, int month, int day, int hour,
                                                               int minute, int second, int millisecond) {
    using namespace std::chrono;
    const year_month_day date{std::chrono::year(year), std::chrono::month(static_cast<unsigned>(month)),
                              std::chrono::day(static_cast<unsigned>(day))};
    if (!date.ok() || hour > 23 || minute > 59 || second > 59 || millisecond > 999)
        return std::nullopt;
    // The stack stamps its frames in local time.
    std::tm local{};
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_sec = second;
    // -1 lets mktime decide whether daylight saving applies at that date.
    local.tm_isdst = -1;
    const std::time_t seconds = std::mktime(&local);
    if (seconds == -1)
        return std::nullopt;
    return system_clock::from_time_t(seconds) + milliseconds(millisecond);
}

} // namespace

// Empty text keeps id 0 without touching the table. A text that is already present is found under
// a shared lock; only a new text takes the exclusive lock.
TSharedText::TSharedText(const std::string& text) {
    if (text.empty())
        return;
    TTextTable& table = textTable();
    {
        std::shared_lock lock(table.lock);
        if (const auto found = table.ids.find(text); found != table.ids.end()) {
            id_ = found->second;
            return;
        }
    }
    std::unique_lock lock(table.lock);
    // Another thread may add the same text between the two locks; try_emplace then finds it and
    // added is false, so each text still gets exactly one id.
    const auto [entry, added] = table.ids.try_emplace(text, static_cast<uint32_t>(table.byId.size()));
    if (added)
        table.byId.push_back(&entry->first);
    id_ = entry->second;
}

// The reference stays valid after the lock is released because entries are only ever added here,
// never erased.
const std::string& TSharedText::str() const {
    static const std::string empty;
    if (id_ == 0)
        return empty;
    TTextTable& table = textTable();
    std::shared_lock lock(table.lock);
    return *table.byId[id_];
}

// ---- Requests ----

void TCapi20::StartManufacturerRequest(TCapiMessage& message, uint32_t controllerField, uint8_t function) {
    // Layout shared by every KORV request: header with the next message number, then controller
    // dword, "KORV" and the function byte. Callers append the function's parameters after it.
    message.StartMessage(static_cast<uint16_t>(applId_), CapiCmd::Manufacturer, CapiSub::Req,
                         NextMessageNumber());
    message.AppendDword(controllerField);
    message.AppendBytes(korv);
    message.AppendByte(function);
}

uint16_t TCapi20::PutManufacturerRequest(const TCapiMessage& message) {
    // Only our SIP driver knows "KORV"; an ISDN controller would refuse or misread it.
    if (IsIsdnCapi())
        return CAPI_ILLCMD;
    return PutCapiMessage(applId_, message);
}

// Function 0 with one byte: 1 switches the trace on and 0 switches it off.
uint16_t TCapi20::SetSipTrace(bool on) {
    if (!Valid())
        return 1;
    TCapiMessage m;
    StartManufacturerRequest(m, Controller, 0);
    m.AppendByte(on ? 1 : 0);
    return PutManufacturerRequest(m);
}

uint16_t TCapi20::SetSampleRate(uint16_t rate, bool flag) {
    if (!Valid())
        return 1;
    // Stays cleared until SampleRateConfirmation reports the coding the stack chose.
    linearPCMData_ = false;
    TCapiMessage m;
    StartManufacturerRequest(m, Controller, 5);
    const uint32_t s = m.OpenStruct();
    m.AppendWord(rate);
    m.AppendByte(flag ? 1 : 0);
    m.CloseStruct(s);
    return PutManufacturerRequest(m);
}

uint16_t TCapi20::SendSMS(const std::string& number, const std::string& text) {
    if (!Valid())
        return 1;
    const std::string body = text + "\r\n";
    // The stack takes the text as the rest of the message; the length byte wraps for texts of 254 bytes
    // and more and is kept only for the layout's sake. A text that does not fit is refused, never cut.
    const size_t parameters = 4 + 4 + 1 + (1 + std::min<size_t>(number.size(), 254)) + 1 + body.size();
    if (parameters > TCapiMessage::MaxParameters)
        return 0x2007; // illegal message parameter coding
    TCapiMessage m;
    StartManufacturerRequest(m, Controller, 9);
    m.AppendText(number);
    m.AppendByte(static_cast<uint8_t>(body.size()));
    m.AppendBytes(body.data(), body.size());
    return PutManufacturerRequest(m);
}

uint16_t TCapi20::SendRawTest(std::span<const uint8_t> bytes) {
    if (!Valid())
        return 1;
    // Accepts 1 to 2045 bytes, since the size plus 3 must stay within 2048.
    if (bytes.empty() || bytes.size() + 3 > 2048)
        return 1;
    TCapiMessage m;
    StartManufacturerRequest(m, Controller, 12);
    m.AppendWord(static_cast<uint16_t>(bytes.size()));
    m.AppendBytes(bytes);
    return PutManufacturerRequest(m);
}

uint16_t TCapi20::SendPassword(const std::string& password, const std::string& prompt) {
    if (!Valid())
        return 1;
    TCapiMessage m;
    StartManufacturerRequest(m, Controller, 13);
    m.AppendText(password);
    m.AppendText(prompt);
    return PutManufacturerRequest(m);
}

uint16_t TCapi20::Subscribe(const std::string& number) {
    if (!Valid())
        return 1;
    TCapiMessage m;
    StartManufacturerRequest(m, Controller, 32);
    m.AppendText(number);
    return PutManufacturerRequest(m);
}

uint16_t TCapi20::Unsubscribe(const std::string& number) {
    if (!Valid())
        return 1;
    TCapiMessage m;
    StartManufacturerRequest(m, Controller, 33);
    m.AppendText(number);
    return PutManufacturerRequest(m);
}

uint16_t TCapi20::SyncWebContacts(const std::string& user, const std::string& password) {
    if (!Valid())
        return 1;
    TCapiMessage m;
    StartManufacturerRequest(m, Controller, 35);
    m.AppendText(user);
    m.AppendText(password);
    return PutManufacturerRequest(m);
}

uint16_t TCapi20::SetDChannelTrace(bool on) {
    if (!Valid())
        return 1;
    // Dispatches on the controller's manufacturer string. A name containing "AVM" gets the "AVM!"
    // request and one containing "KORVEX" gets the SIP trace; any other name sends nothing and
    // returns 0. "AVM" is checked first, so a name containing both takes that path.
    const std::string manufacturer = GetManufacturer();
    if (manufacturer.find("AVM") != std::string::npos) {
        TCapiMessage m;
        m.StartMessage(static_cast<uint16_t>(applId_), CapiCmd::Manufacturer, CapiSub::Req,
                       NextMessageNumber());
        m.AppendDword(Controller);
        m.AppendBytes(avm);
        // The dwords 0 and 1 are the pair AvmTraceIndication requires at the start of an
        // indication before it traces.
        m.AppendDword(0);
        m.AppendDword(1);
        const std::array<uint8_t, 4> flags = on ? std::array<uint8_t, 4>{0x04, 0x80, 0x0C, 0x00}
                                                : std::array<uint8_t, 4>{0x04, 0x00, 0x00, 0x00};
        m.AppendBytes(flags);
        m.AppendByte(0);
        // Sent through PutCapiMessage directly, because PutManufacturerRequest refuses every
        // request on an ISDN CAPI.
        return PutCapiMessage(applId_, m);
    }
    if (manufacturer.find("KORVEX") != std::string::npos)
        return SetSipTrace(on);
    return 0;
}

// ---- Confirmations and indications ----

void TCapi20::HandleManufacturerConf(TCapiMessage& message) {
    const uint32_t controllerField = message.ReadDword();
    // Looks at up to four bytes without consuming them. The four-iterator std::equal also fails
    // when fewer than four remain, so a short message is dropped.
    const std::span<const uint8_t> id(message.CurrentPointer(), std::min<uint32_t>(message.Remaining(), 4));
    if (!std::equal(id.begin(), id.end(), korv.begin(), korv.end()))
        return;
    message.Skip(4);
    switch (message.ReadByte()) {
    case 5:
        SampleRateConfirmation(message, controllerField);
        break;
    case 9:
        // Function 9 confirms SendSMS, and its text is passed on as an info event.
        Raise(OnInfo, controllerField, uint16_t{0xA001}, readString(message));
        break;
    default:
        break;
    }
}

// Reads a struct of coding byte and little-endian rate word. Three bytes or more set the coding (1
// means linear PCM) and a rate of at least 8000; a shorter struct leaves linear PCM at 8000.
// Example: bytes 01 80 3E give linear PCM at 16000 Hz, and with blockSize_ 160 the block length
// becomes 16000*160/8000 = 320, already a multiple of 32.
void TCapi20::SampleRateConfirmation(TCapiMessage& message, uint32_t controllerField) {
    linearPCMData_ = true;
    const std::span<const uint8_t> data = message.ReadStruct();
    uint32_t rate = 8000;
    if (data.size() > 2) {
        linearPCMData_ = data[0] == 1;
        rate = std::max<uint32_t>(data[1] | (data[2] << 8), 8000);
    }
    sampleRate_ = static_cast<uint16_t>(rate);
    // Scales the block size to the rate, then rounds down to a multiple of 32.
    currentBlockLength_ = rate * blockSize_ / 8000 / 32 * 32;
    Raise(OnInfo, controllerField, uint16_t{0xA004}, std::string());
}

void TCapi20::HandleManufacturerInd(TCapiMessage& message) {
    const uint32_t controllerField = message.ReadDword();
    // Peeked as in HandleManufacturerConf. id keeps pointing into the message so that the response
    // can echo the four bytes.
    const std::span<const uint8_t> id(message.CurrentPointer(), std::min<uint32_t>(message.Remaining(), 4));
    const bool isKorv = std::equal(id.begin(), id.end(), korv.begin(), korv.end());
    const bool isAvm = std::equal(id.begin(), id.end(), avm.begin(), avm.end());
    message.Skip(4);
    // Stays 0 for AVM and for unknown identifiers; for KORV the response echoes the indication's
    // function byte.
    uint8_t answer = 0;
    if (isKorv) {
        answer = message.ReadByte();
        KorvIndication(message, controllerField, answer);
    } else if (isAvm) {
        AvmTraceIndication(message);
    }
    TCapiMessage response;
    // Answers with the indication's own message number. The response is sent even when the
    // identifier matched nothing, as long as the application is still valid.
    response.StartMessage(static_cast<uint16_t>(applId_), CapiCmd::Manufacturer, CapiSub::Resp,
                          message.MessageNumber());
    response.AppendDword(controllerField);
    response.AppendBytes(id);
    response.AppendByte(answer);
    if (Valid())
        PutCapiMessage(applId_, response);
}

void TCapi20::KorvIndication(TCapiMessage& message, uint32_t controllerField, uint8_t function) {
    // Each case reads its function's fields in the order the stack writes them. Unknown functions
    // are ignored, but HandleManufacturerInd still answers them.
    switch (function) {
    case 2:
        RegistrationReport(message, controllerField);
        break;
    case 3:
        Raise(OnInfo, controllerField, uint16_t{0xA100}, readString(message));
        break;
    case 4:
        Raise(OnENUM, controllerField, uint16_t{0}, readString(message));
        break;
    case 9: {
        const std::string name = readString(message);
        const std::string number = readString(message);
        const std::string text = readString(message);
        Raise(OnSMS, name, number, text, false);
        break;
    }
    case 10:
        FillStatistics(message);
        Raise(OnStatistics, controllerField, statistics_);
        break;
    case 11: {
        const uint16_t code = message.ReadWord();
        // Example: code 5 and text "x" are raised as "5:x".
        Raise(OnInfo, controllerField, uint16_t{8}, std::to_string(code) + ":" + readString(message));
        break;
    }
    case 13:
        Raise(OnInfo, controllerField, uint16_t{0xA002}, readString(message));
        break;
    case 14:
        SipTraceFrame(message);
        break;
    case 15: {
        // Switches the layer-3 trace to text before the discovery fields are read.
        SetL3TextMode(true);
        const std::string uri = readString(message);
        const std::string host = readString(message);
        const uint32_t ttl = message.ReadDword();
        const std::string software = readString(message);
        Raise(OnMDNS, controllerField, ttl, uri, host, software);
        break;
    }
    case 16: {
        const uint8_t state = message.ReadByte();
        // The state byte is added to the base code, so state 2 is raised as 0xA012.
        Raise(OnInfo, controllerField, static_cast<uint16_t>(0xA010 + state), readString(message));
        break;
    }
    case 18: {
        const uint32_t threadId = message.ReadDword();
        Raise(OnThreadName, controllerField, threadId, readString(message));
        break;
    }
    case 34:
        Raise(OnAutoAnswer, controllerField, uint16_t{0});
        break;
    case 35:
        WebContact(message);
        break;
    case 36:
        Raise(OnGContactStatus, message.ReadByte());
        break;
    default:
        break;
    }
}

// Reads state, address text, reason, a flag byte and a TLS byte, in that order. Example: state 0,
// "<sip:a>" and reason "IP address changed" build "sip:a register failed <IP address changed>".
// The text is then cut back to "sip:a" at " register failed", which drops the reason too.
void TCapi20::RegistrationReport(TCapiMessage& message, uint32_t controllerField) {
    const uint8_t state = message.ReadByte();
    std::string text = readString(message);
    if (text.starts_with('<'))
        text.erase(0, 1);
    if (text.ends_with('>'))
        text.pop_back();
    if (state == 1)
        text += " registering";
    else if (state == 2)
        text += " registered";
    const std::string reason = readString(message);
    if (!reason.empty()) {
        if (state == 0)
            text += " register failed";
        text += " <" + reason + ">";
        const size_t failed = text.find(" register failed");
        if (text.find("IP address changed") != std::string::npos && failed != std::string::npos)
            text.erase(failed);
    }
    // A nonzero flag repeats the text under its own code. The TLS report and the general report
    // below are always raised.
    if (message.ReadByte() != 0)
        Raise(OnInfo, controllerField, uint16_t{0xA003}, text);
    const uint8_t tls = message.ReadByte();
    Raise(OnInfo, controllerField, uint16_t{0xA005}, std::to_string(tls));
    Raise(OnInfo, controllerField, uint16_t{0xA000}, text);
}

// Reads thirteen dwords in a fixed order, then the ZRTP text. Jitters arrive in tenths, so 125
// becomes 12.5. The whole record replaces statistics_ at once.
void TCapi20::FillStatistics(TCapiMessage& message) {
    std::array<uint32_t, 13> v{};
    for (uint32_t& value : v)
        value = message.ReadDword();
    TVoIPStatistics s;
    s.ReceivedPackets = v[0];
    s.ReceivedBytes = v[1];
    s.ReceivedJitter = static_cast<float>(v[2]) / 10;
    s.ReceivedLost = v[3];
    s.SentPackets = v[4];
    s.SentBytes = v[5];
    s.ReceiveBuffer = v[6];
    s.SendBuffer = v[7];
    s.Encrypted = v[8] != 0;
    s.TlsState = static_cast<uint8_t>(v[9]);
    s.SentJitter = static_cast<float>(v[10]) / 10;
    s.SentLost = v[11];
    s.ReceivedLost2 = v[12];
    s.ZrtpInfo = TSharedText(readString(message));
    statistics_ = s;
}

void TCapi20::WebContact(TCapiMessage& message) {
    const std::string id = readString(message);
    const std::string family = readString(message);
    const std::string given = readString(message);
    const std::string number = readString(message);
    const std::string numberText = readString(message);
    // The picture travels inside the message, right after its size: an address would point into
    // another process's memory at best. A size beyond the message's end gives no picture.
    const uint32_t size = message.ReadDword();
    std::vector<uint8_t> picture;
    // Needs more than one byte, a non-null position and at least size bytes left; otherwise
    // picture stays empty.
    if (const uint8_t* at = message.CurrentPointer(); size > 1 && at && message.Remaining() >= size)
        picture.assign(at, at + size);
    Raise(OnGContact, id, family, given, number, numberText, picture);
}

// Reads seven timestamp words (year, month, day, hour, minute, second, millisecond), then a
// direction byte that is nonzero for sent frames. The rest of the message is the frame. An invalid
// timestamp falls back to the current time.
void TCapi20::SipTraceFrame(TCapiMessage& message) {
    std::array<int, 7> t{};
    for (int& value : t)
        value = message.ReadWord();
    const std::string direction = message.ReadByte() != 0 ? "T" : "R";
    SetL3TextMode(true);
    const std::span<const uint8_t> frame(message.CurrentPointer(), message.Remaining());
    const auto time = frameTime(t[0], t[1], t[2], t[3], t[4], t[5], t[6]);
    L3Trace(direction, message.CurrentPointer() ? frame : std::span<const uint8_t>{},
            time ? time : std::optional(std::chrono::system_clock::now()));
}

// Only indications starting with the dwords 0 and 1 are traced. After that one byte is skipped, a
// type word is read and the remainder is taken as the frame. Type 0x0102, or any type with high
// byte 0x08, is traced as sent; all others are traced as received.
void TCapi20::AvmTraceIndication(TCapiMessage& message) {
    if (message.ReadDword() != 0 || message.ReadDword() != 1)
        return;
    message.Skip(1);
    const uint16_t type = message.ReadWord();
    const std::span<const uint8_t> frame(message.CurrentPointer(), message.Remaining());
    const std::string direction = type == 0x0102 || (type >> 8) == 0x08 ? "T" : "R";
    L3Trace(direction, message.CurrentPointer() ? frame : std::span<const uint8_t>{});
}
