// The driver instance: opening, release, the request entry point and the message builders.
#include "KorvexDriver.h"
#include "ThreadRole.h"

#include "KorvexAccount.h"

#include "CapiServices.h"
#include "CapiTypes.h"
#include "capi20_abi.h"

#include <cstring>
#include <utility>

namespace korvex {

TKorvexDriver::TKorvexDriver() = default;

TKorvexDriver::~TKorvexDriver() {
    Release();
}

bool TKorvexDriver::Open(std::string& error) {
    // The engine is built even when the account carries an error; Start decides. On failure the
    // engine is dropped, so Put then answers ILLAPPNR.
    engine = std::make_unique<TSipEngine>(LoadKorvexAccount(), *this);
    if (!engine->Start(error)) {
        engine.reset();
        return false;
    }
    return true;
}

void TKorvexDriver::Release() {
    // The exchange lets only the first caller run the release, whether that is Release itself or
    // the destructor.
    if (released.exchange(true))
        return;
    // The engine first: a synchronisation request it still has queued could start a thread after ours
    // was joined.
    if (engine)
        engine->Stop();
    stopWebSync();
    queue.Release();
}

std::uint32_t TKorvexDriver::Put(const void* message) {
    // This covers Put after Release or after a failed Open.
    if (released || !engine)
        return CAPI_ILLAPPNR;
    const auto* bytes = static_cast<const std::uint8_t*>(message);
    // The total length is the little-endian first word. It must cover the header and no more than
    // MaxParameters after it.
    const std::uint16_t length = static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8));
    if (length < TCapiMessage::HeaderSize || length > TCapiMessage::HeaderSize + TCapiMessage::MaxParameters)
        return CAPI_UNKNOWNNOTPAR;
    // Byte 4 is the command. DATA_B3 bypasses the driver thread's queue.
    if (bytes[4] == CapiCmd::DataB3) {
        putData(bytes, length);
        return CAPI_NOERROR;
    }
    std::vector<std::uint8_t> copy(bytes, bytes + length);
    // A copy is needed because the handler runs later on the driver thread. A refused Post is
    // reported as ILLAPPNR.
    if (!engine->Post([this, copy = std::move(copy)] { handle(copy); }))
        return CAPI_ILLAPPNR;
    return CAPI_NOERROR;
}

// Speech takes a short path: confirmed at once from the caller's thread, the samples copied and
// handed to the driver thread.
void TKorvexDriver::putData(const std::uint8_t* bytes, std::uint32_t length) {
    TCapiMessage m;
    m.AttachMessage(bytes, length);
    const std::uint32_t ncci = m.ReadDword();
    const std::uint32_t data32 = m.ReadDword();
    const std::uint16_t size = m.ReadWord();
    const std::uint16_t handle = m.ReadWord();
    // In a response, the word after the NCCI is the data handle, read here as the low half of
    // data32. It frees that block in the queue.
    if (m.Subcommand() == CapiSub::Resp) {
        queue.FreeData(ncci, static_cast<std::uint16_t>(data32 & 0xFFFF));
        return;
    }
    if (m.Subcommand() != CapiSub::Req)
        return;
    m.ReadWord(); // flags
    // The 64-bit data pointer exists only in messages long enough to hold it; otherwise it is 0.
    const std::uint64_t data64 = length >= DataB3Layout::Length ? m.ReadQword() : 0;
    TCapiMessage confirmation = start(CapiCmd::DataB3, CapiSub::Conf, m.MessageNumber());
    confirmation.AppendDword(ncci);
    confirmation.AppendWord(handle);
    confirmation.AppendWord(0);
    // A zero size or a missing pointer is still confirmed, with no speech sent.
    if (data64 && size) {
        // The samples are copied now, on the caller's thread, before the confirmation is queued.
        const auto* data = reinterpret_cast<const std::uint8_t*>(static_cast<std::uintptr_t>(data64));
        std::vector<std::uint8_t> samples(data, data + size);
        const auto plci = static_cast<std::uint16_t>(ncci & 0xFFFF);
        engine->Post([this, plci, samples = std::move(samples)] {
            engine->SendSpeech(plci, samples.data(), samples.size());
        });
    }
    queue.PushQuiet(
        std::vector<std::uint8_t>(confirmation.Bytes(), confirmation.Bytes() + confirmation.Length()));
}

void TKorvexDriver::handle(const std::vector<std::uint8_t>& bytes) {
    TCapiMessage m;
    m.AttachMessage(bytes.data(), bytes.size());
    const std::uint8_t sub = m.Subcommand();
    // Requests are dispatched by command through the table.
    if (sub == CapiSub::Req) {
        using THandler = void (TKorvexDriver::*)(TCapiMessage&);
        static constexpr std::pair<std::uint8_t, THandler> requests[] = {
            {CapiCmd::Listen, &TKorvexDriver::onListen},
            {CapiCmd::Connect, &TKorvexDriver::onConnect},
            {CapiCmd::Alert, &TKorvexDriver::onAlert},
            {CapiCmd::ConnectB3, &TKorvexDriver::onConnectB3},
            {CapiCmd::DisconnectB3, &TKorvexDriver::onDisconnectB3},
            {CapiCmd::Disconnect, &TKorvexDriver::onDisconnect},
            {CapiCmd::Info, &TKorvexDriver::onInfo},
            {CapiCmd::Facility, &TKorvexDriver::onFacility},
            {CapiCmd::Manufacturer, &TKorvexDriver::onManufacturer},
        };
        for (const auto& [command, handler] : requests)
            if (m.Command() == command) {
                (this->*handler)(m);
                return;
            }
        // An unknown request echoes its first dword as the id in its confirmation.
        const std::uint32_t id = m.ReadDword();
        conf(m.Command(), m.MessageNumber(), id, 0x2001); // not supported in this state
        return;
    }
    // Of the responses, only CONNECT, DISCONNECT and DISCONNECT_B3 act; any other is dropped.
    // DISCONNECT_RESP is where a call's state is finally erased.
    if (sub == CapiSub::Resp) {
        if (m.Command() == CapiCmd::Connect) {
            onConnectResp(m);
        } else if (m.Command() == CapiCmd::Disconnect) {
            calls.erase(static_cast<std::uint16_t>(m.ReadDword() & 0xFFFF));
        } else if (m.Command() == CapiCmd::DisconnectB3) {
            queue.DropNcci(m.ReadDword());
        }
    }
}

TCapiMessage TKorvexDriver::start(std::uint8_t command, std::uint8_t subcommand, std::uint16_t number) {
    // Number 0 asks for a fresh one. When the fetched value reaches 0x7FFF it is still used, and
    // the counter restarts at 1.
    if (!number) {
        number = nextNumber.fetch_add(1);
        if (number >= 0x7FFF)
            nextNumber = 1;
    }
    TCapiMessage m;
    m.StartMessage(ApplicationId, command, subcommand, number);
    return m;
}

void TKorvexDriver::startKorv(TCapiMessage& m, std::uint8_t subcommand, std::uint32_t id,
                              std::uint8_t function, std::uint16_t number) {
    // Manufacturer messages are laid out as the id dword, "KORV", then the function byte.
    m = start(CapiCmd::Manufacturer, subcommand, number);
    m.AppendDword(id);
    m.AppendBytes("KORV", 4);
    m.AppendByte(function);
}

void TKorvexDriver::push(const TCapiMessage& m) {
    queue.Push(std::vector<std::uint8_t>(m.Bytes(), m.Bytes() + m.Length()));
}

void TKorvexDriver::conf(std::uint8_t command, std::uint16_t number, std::uint32_t id, std::uint16_t info) {
    TCapiMessage m = start(command, CapiSub::Conf, number);
    m.AppendDword(id);
    m.AppendWord(info);
    push(m);
}

// std::map nodes keep their place, so the pointer stays valid until that PLCI is erased.
TKorvexDriver::TCallState* TKorvexDriver::state(std::uint16_t plci) {
    auto it = calls.find(plci);
    return it == calls.end() ? nullptr : &it->second;
}

void TKorvexDriver::RegistrationChanged(TRegState regState, const std::string& account,
                                        const std::string& reason, bool passwordAccepted) {
    CW_ASSERT_THREAD(platform::DriverThread);
    TCapiMessage m;
    startKorv(m, CapiSub::Ind, Controller, 2);
    m.AppendByte(static_cast<std::uint8_t>(regState));
    m.AppendText(account);
    m.AppendText(reason);
    m.AppendByte(passwordAccepted ? 1 : 0);
    // TLS is only ever used verified, so there is no "TLS without a valid domain" to report.
    const bool tls =
        regState == TRegState::Registered && engine && engine->Account().transport == TTransport::Tls;
    // 1 only when registered over TLS.
    m.AppendByte(tls ? 1 : 0);
    push(m);
}

void TKorvexDriver::PasswordPrompt(const std::string& prompt) {
    CW_ASSERT_THREAD(platform::DriverThread);
    TCapiMessage m;
    startKorv(m, CapiSub::Ind, Controller, 13);
    m.AppendText(prompt);
    push(m);
}

void TKorvexDriver::SipTrace(bool sent, const std::string& text) {
    // With tracing off, nothing is built.
    if (!trace)
        return;
    std::timespec now{};
    std::timespec_get(&now, TIME_UTC);
    std::tm parts{};
    // The time is local, with the month 1-based and milliseconds taken from the nanoseconds.
    localtime_r(&now.tv_sec, &parts);
    TCapiMessage m;
    startKorv(m, CapiSub::Ind, Controller, 14);
    for (int v : {parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday, parts.tm_hour, parts.tm_min,
                  parts.tm_sec, static_cast<int>(now.tv_nsec / 1000000)})
        m.AppendWord(static_cast<std::uint16_t>(v));
    m.AppendByte(sent ? 1 : 0);
    m.AppendByte(0); // no separate header text
    // The text is cut, with no marker, to the parameter room left after the header fields.
    const std::size_t room = TCapiMessage::MaxParameters - m.ParameterCount();
    m.AppendBytes(text.data(), std::min(text.size(), room));
    push(m);
}

} // namespace korvex
