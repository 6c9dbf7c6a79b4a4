// The test application: dlopen, the exports, a receive thread that answers every indication.
#include "KorvexClient.h"

#include "CapiTypes.h"
#include "capi20_abi.h"

#include <cstring>
#include <dlfcn.h>

namespace korvextest {

namespace {
// Exported names looked up after loading. Names the library lacks are simply absent from
// functions.
constexpr const char* exportNames[] = {"CAPI_INSTALLED",        "CAPI_REGISTER",    "CAPI_RELEASE",
                                       "CAPI_PUT_MESSAGE",      "CAPI_GET_MESSAGE", "CAPI_WAIT_FOR_SIGNAL",
                                       "CAPI_GET_MANUFACTURER", "CAPI_GET_VERSION", "CAPI_GET_SERIAL_NUMBER",
                                       "CAPI_GET_PROFILE",      "Get_Fatal"};

// Casts the stored symbol to the function type F, or returns nullptr if the name was not resolved.
template <typename F> F fn(const std::map<std::string, void*>& functions, const char* name) {
    auto it = functions.find(name);
    return it == functions.end() ? nullptr : reinterpret_cast<F>(it->second);
}
} // namespace

// Consumes one dword, so the caller's first read is the first parameter after the id. answer()
// relies on this to read a facility selector.
TCapiMessage TReceived::Reader() const {
    TCapiMessage m;
    m.AttachMessage(bytes.data(), bytes.size());
    m.ReadDword();
    return m;
}

// A KORV message has the tag at offset 12, after the 8-byte header and the 4-byte id, and its
// function number at byte 16, so at least 17 bytes are required. Any other message gives -1.
int TReceived::KorvFunction() const {
    if (command != CapiCmd::Manufacturer || bytes.size() < 17 ||
        std::memcmp(bytes.data() + 12, "KORV", 4) != 0)
        return -1;
    return bytes[16];
}

// Skips the four tag bytes and the function byte, leaving the function's own data.
TCapiMessage TReceived::KorvReader() const {
    TCapiMessage m = Reader();
    m.Skip(5);
    return m;
}

TKorvexClient::TKorvexClient(const std::string& libraryPath) {
    // If loading fails, library stays null and functions stays empty.
    library = dlopen(libraryPath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library)
        return;
    for (const char* name : exportNames)
        if (void* f = dlsym(library, name))
            functions[name] = f;
}

TKorvexClient::~TKorvexClient() {
    // Releases before dlclose, because the receive thread runs inside library code until the
    // release ends its wait.
    if (applId)
        Release();
    if (library)
        dlclose(library);
}

std::string TKorvexClient::Manufacturer() {
    // Zero-filled so the resulting string stops at a terminator within the buffer.
    char buffer[CAPI_MANUFACTURER_LEN] = {};
    fn<CAPI_GET_MANUFACTURER_FN>(functions, "CAPI_GET_MANUFACTURER")(buffer);
    return buffer;
}

std::vector<std::uint8_t> TKorvexClient::Profile(std::uint32_t controller) {
    // Prefilled with 0xEE, so bytes the call does not write stay visible.
    std::vector<std::uint8_t> buffer(CAPI_PROFILE_LEN, 0xEE);
    fn<CAPI_GET_PROFILE_FN>(functions, "CAPI_GET_PROFILE")(buffer.data(), controller);
    return buffer;
}

std::uint32_t TKorvexClient::Register() {
    std::uint32_t id = 0;
    // Per CAPI 2.0, the arguments are the message buffer size, the number of logical connections,
    // the number of B3 data blocks and the maximum block length. The receive thread starts only on
    // success, because it needs applId.
    const std::uint32_t result = fn<CAPI_REGISTER_FN>(functions, "CAPI_REGISTER")(3072, 2, 7, 160, &id);
    if (result == 0) {
        applId = id;
        receiver = std::thread(&TKorvexClient::receiveLoop, this);
    }
    return result;
}

std::uint32_t TKorvexClient::Release() {
    if (!applId)
        return CAPI_ILLAPPNR;
    // Released before the join: per the loop below, a nonzero wait result ends the receive thread,
    // so join cannot return first.
    const std::uint32_t result = fn<CAPI_RELEASE_FN>(functions, "CAPI_RELEASE")(applId);
    if (receiver.joinable())
        receiver.join();
    applId = 0;
    return result;
}

std::string TKorvexClient::Fatal() {
    const char* text = fn<GET_FATAL_FN>(functions, "Get_Fatal")();
    return text ? text : "";
}

std::uint32_t TKorvexClient::Put(const TCapiMessage& message) {
    // Puts a copy of the message's bytes, taken from Bytes() for Length() bytes.
    std::vector<std::uint8_t> copy(message.Bytes(), message.Bytes() + message.Length());
    return fn<CAPI_PUT_MESSAGE_FN>(functions, "CAPI_PUT_MESSAGE")(applId, copy.data());
}

void TKorvexClient::receiveLoop() {
    auto wait = fn<CAPI_WAIT_FOR_SIGNAL_FN>(functions, "CAPI_WAIT_FOR_SIGNAL");
    auto get = fn<CAPI_GET_MESSAGE_FN>(functions, "CAPI_GET_MESSAGE");
    for (;;) {
        // lastWait keeps the status that ended the loop.
        lastWait = wait(applId);
        if (lastWait != 0)
            return;
        void* raw = nullptr;
        // Drains every message available after one signal before waiting again.
        while (get(applId, &raw) == 0) {
            const auto* bytes = static_cast<const std::uint8_t*>(raw);
            // The total length is little-endian in bytes 0 and 1. Command, subcommand and message
            // number follow at offsets 4, 5 and 6.
            const std::uint16_t length = static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8));
            TReceived message;
            message.bytes.assign(bytes, bytes + length);
            message.command = bytes[4];
            message.subcommand = bytes[5];
            message.number = static_cast<std::uint16_t>(bytes[6] | (bytes[7] << 8));
            // Messages shorter than 12 bytes have no id.
            if (length >= 12)
                std::memcpy(&message.id, bytes + 8, 4);
            // For data indications, the byte count is at offset 16 and a 64-bit buffer address at
            // 22. The samples are copied out before answer() sends the data response, which in
            // CAPI hands the buffer back.
            if (message.command == CapiCmd::DataB3 && message.subcommand == CapiSub::Ind && length >= 30) {
                std::uint16_t size = 0;
                std::uint64_t address = 0;
                std::memcpy(&size, bytes + 16, 2);
                std::memcpy(&address, bytes + 22, 8);
                const auto* data =
                    reinterpret_cast<const std::int16_t*>(static_cast<std::uintptr_t>(address));
                {
                    std::lock_guard lock(mutex);
                    auto& samples = speech[message.id];
                    // The count is in bytes. For example, 320 bytes are 160 samples.
                    samples.insert(samples.end(), data, data + size / 2);
                    speechBlocks[message.id].push_back(size);
                    speechTimes[message.id].push_back(std::chrono::steady_clock::now());
                }
                answer(message);
                arrived.notify_all();
                // Data indications are never put in received, so WaitFor cannot return them.
                continue;
            }
            answer(message);
            {
                std::lock_guard lock(mutex);
                received.push_back(message);
                // read runs parallel to received and marks entries WaitFor has already handed out.
                read.push_back(false);
            }
            arrived.notify_all();
        }
    }
}

// Every indication but CONNECT_IND is answered at once, as the program does.
void TKorvexClient::answer(const TReceived& message) {
    // Confirmations are not answered, and CONNECT_IND is left for the test to answer with
    // ConnectResp.
    if (message.subcommand != CapiSub::Ind || message.command == CapiCmd::Connect)
        return;
    TCapiMessage resp;
    resp.StartMessage(static_cast<std::uint16_t>(applId), message.command, CapiSub::Resp, message.number);
    resp.AppendDword(message.id);
    if (message.command == CapiCmd::DataB3) {
        // The data response echoes the data handle from bytes 18 and 19 of the indication.
        resp.AppendWord(static_cast<std::uint16_t>(message.bytes[18] | (message.bytes[19] << 8)));
    } else if (message.command == CapiCmd::Manufacturer) {
        // Echoes the KORV tag and the function number of the indication.
        resp.AppendBytes("KORV", 4);
        resp.AppendByte(static_cast<std::uint8_t>(message.KorvFunction()));
    } else if (message.command == CapiCmd::Facility) {
        TCapiMessage r = message.Reader();
        // Repeats the indication's selector, followed by an empty struct.
        const std::uint16_t selector = r.ReadWord();
        resp.AppendWord(selector);
        resp.AppendEmptyStruct();
    }
    Put(resp);
}

std::optional<TReceived> TKorvexClient::WaitFor(const TMatch& match, std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex);
    std::optional<TReceived> found;
    // Re-checks on every notification while holding the mutex. The first unread match in arrival
    // order is marked read, so each message is returned at most once. On timeout, found stays
    // empty.
    arrived.wait_for(lock, timeout, [&] {
        for (std::size_t i = 0; i < received.size(); ++i) {
            if (!read[i] && match(received[i])) {
                read[i] = true;
                found = received[i];
                return true;
            }
        }
        return false;
    });
    return found;
}

std::optional<TReceived> TKorvexClient::WaitFor(std::uint8_t command, std::uint8_t subcommand,
                                                std::chrono::milliseconds timeout) {
    return WaitFor([=](const TReceived& m) { return m.command == command && m.subcommand == subcommand; },
                   timeout);
}

std::optional<TReceived> TKorvexClient::WaitKorv(int function, std::chrono::milliseconds timeout) {
    // Matches indications only, so confirmations of the test's own KORV requests are ignored.
    return WaitFor(
        [=](const TReceived& m) { return m.subcommand == CapiSub::Ind && m.KorvFunction() == function; },
        timeout);
}

std::vector<TReceived> TKorvexClient::All() {
    std::lock_guard lock(mutex);
    // Returns a copy that includes messages already marked read.
    return received;
}

std::vector<std::int16_t> TKorvexClient::Speech(std::uint32_t ncci) {
    std::lock_guard lock(mutex);
    // operator[] creates an empty entry for an unknown NCCI, so the result is an empty vector.
    return speech[ncci];
}

std::size_t TKorvexClient::SpeechBlocks(std::uint32_t ncci) {
    std::lock_guard lock(mutex);
    return speechBlocks[ncci].size();
}

std::vector<std::size_t> TKorvexClient::SpeechBlockSizes(std::uint32_t ncci) {
    std::lock_guard lock(mutex);
    return speechBlocks[ncci];
}

std::vector<std::chrono::steady_clock::time_point> TKorvexClient::SpeechBlockTimes(std::uint32_t ncci) {
    std::lock_guard lock(mutex);
    return speechTimes[ncci];
}

std::uint32_t TKorvexClient::Listen(bool on) {
    TCapiMessage m;
    m.StartMessage(static_cast<std::uint16_t>(applId), CapiCmd::Listen, CapiSub::Req, NextNumber());
    // Controller 1.
    m.AppendDword(1);
    m.AppendDword(on ? 0x0000021D : 0); // cause, display, user-user, progression, early B3
    // When on is false, both masks are sent as zero.
    m.AppendDword(on ? 0x00010012 : 0);
    m.AppendDword(0);
    m.AppendEmptyStruct();
    m.AppendEmptyStruct();
    return Put(m);
}

std::uint32_t TKorvexClient::Korv(std::uint32_t id, std::uint8_t function,
                                  const std::vector<std::uint8_t>& data) {
    TCapiMessage m;
    m.StartMessage(static_cast<std::uint16_t>(applId), CapiCmd::Manufacturer, CapiSub::Req, NextNumber());
    m.AppendDword(id);
    m.AppendBytes("KORV", 4);
    m.AppendByte(function);
    m.AppendBytes(data.data(), data.size());
    return Put(m);
}

std::uint32_t TKorvexClient::SetSampleRate(std::uint16_t rate) {
    // Function 5 on id 1 with the bytes 3, the rate's low byte, its high byte and 0. For 44100
    // (0xAC44) these are 3, 0x44, 0xAC, 0.
    return Korv(1, 5, {3, static_cast<std::uint8_t>(rate & 0xFF), static_cast<std::uint8_t>(rate >> 8), 0});
}

std::uint32_t TKorvexClient::Connect(const std::string& called, bool anonymous) {
    TCapiMessage m;
    m.StartMessage(static_cast<std::uint16_t>(applId), CapiCmd::Connect, CapiSub::Req, NextNumber());
    m.AppendDword(1);
    m.AppendWord(1);
    // A number starting with * or # is sent as keypad digits in the additional info, with an empty
    // called number. For example, "*21#".
    const bool keypad = !called.empty() && (called[0] == '*' || called[0] == '#');
    m.AppendCalledNumber(keypad ? "" : called);
    m.AppendCallingNumber("alice", !anonymous);
    m.AppendEmptyStruct();
    m.AppendEmptyStruct();
    m.AppendBProtocol(1, 1, 0);
    m.AppendEmptyStruct();
    m.AppendEmptyStruct();
    m.AppendEmptyStruct();
    m.AppendAdditionalInfo(keypad ? called : "", "", {});
    return Put(m);
}

std::uint32_t TKorvexClient::ConnectResp(std::uint32_t plci, std::uint16_t reject) {
    TCapiMessage m;
    m.StartMessage(static_cast<std::uint16_t>(applId), CapiCmd::Connect, CapiSub::Resp, NextNumber());
    m.AppendDword(plci);
    // The reject value goes out unchanged. 0 accepts the call.
    m.AppendWord(reject);
    m.AppendBProtocol(1, 1, 0);
    m.AppendEmptyStruct();
    m.AppendEmptyStruct();
    m.AppendEmptyStruct();
    m.AppendEmptyStruct();
    return Put(m);
}

std::uint32_t TKorvexClient::Simple(std::uint8_t command, std::uint8_t subcommand, std::uint32_t id) {
    TCapiMessage m;
    m.StartMessage(static_cast<std::uint16_t>(applId), command, subcommand, NextNumber());
    m.AppendDword(id);
    m.AppendEmptyStruct();
    return Put(m);
}

std::uint32_t TKorvexClient::Facility(std::uint32_t id, std::uint16_t selector,
                                      const std::vector<std::uint8_t>& param) {
    TCapiMessage m;
    m.StartMessage(static_cast<std::uint16_t>(applId), CapiCmd::Facility, CapiSub::Req, NextNumber());
    m.AppendDword(id);
    m.AppendWord(selector);
    m.AppendStruct(param);
    return Put(m);
}

std::uint32_t TKorvexClient::SendData(std::uint32_t ncci, const std::vector<std::int16_t>& samples) {
    TCapiMessage m;
    m.StartMessage(static_cast<std::uint16_t>(applId), CapiCmd::DataB3, CapiSub::Req, NextNumber());
    m.AppendDword(ncci);
    m.AppendDword(0);
    // The length is in bytes. For example, 160 samples give 320.
    m.AppendWord(static_cast<std::uint16_t>(samples.size() * 2));
    m.AppendWord(0);
    m.AppendWord(0);
    // Only the address of samples is sent, not the samples themselves.
    m.AppendQword(reinterpret_cast<std::uintptr_t>(samples.data()));
    return Put(m);
}

std::uint32_t TKorvexClient::SendSms(const std::string& to, const std::string& text) {
    std::vector<std::uint8_t> data;
    data.push_back(static_cast<std::uint8_t>(to.size()));
    data.insert(data.end(), to.begin(), to.end());
    // The second length byte counts the text plus CR and LF. For example, to "123" with text "hi"
    // gives 3, '1', '2', '3', 4, 'h', 'i', '\r', '\n'.
    data.push_back(static_cast<std::uint8_t>((text.size() + 2) & 0xFF));
    data.insert(data.end(), text.begin(), text.end());
    data.push_back('\r');
    data.push_back('\n');
    // Sent as function 9 on id 1.
    return Korv(1, 9, data);
}

} // namespace korvextest
