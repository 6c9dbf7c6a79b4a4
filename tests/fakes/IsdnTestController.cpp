// The test ISDN controller and the module's mount.
#include "IsdnTestController.h"

#include "ScriptedIndications.h"
#include "TFCapi20.h"

#include <sched.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <numbers>

namespace isdntest {

using namespace scripted;

namespace {

constexpr size_t blockSamples = 160; // 20 ms at 8 kHz, one byte each in the line coding

// Reads errno as it is now, so it must run straight after the failing call, before anything else
// can change errno.
std::string reason(const std::string& what) {
    return what + ": " + std::strerror(errno);
}

// A little-endian 16-bit field; a message too short for it yields 0. For example, bytes 0x1E 0x00
// at the offset give 30.
uint16_t wordAt(const Message& m, size_t offset) {
    return m.size() < offset + 2 ? 0 : static_cast<uint16_t>(m[offset] | (m[offset + 1] << 8));
}

// FACILITY_CONF of a request: its selector and function, SS info 0, and for "get supported services"
// hold, ECT, 3PTY, forwarding and deflection.
Message facilityConfirmation(const Message& request) {
    const uint16_t selector = wordAt(request, 12);
    // The function follows the selector, past the one-byte parameter length at 14.
    const uint16_t function = wordAt(request, 15);
    Message data = Word(0);
    // For selector 3, function 0 the data grows from 2 to 6 bytes, so the inner struct is 7 bytes
    // and the parameter 9. Any other request gets 3 and 5.
    if (selector == 3 && function == 0)
        data = Join({data, Dword(0x3D)});
    const Message inner = Join({{uint8_t(data.size())}, data});
    const Message parameter = Join({Word(function), inner});
    // The confirmation repeats the request's number and its dword at 8, with info 0, the selector
    // and the length-prefixed parameter.
    return MakeMessage(
        1, 0x80, 0x81, NumberOf(request),
        Join({Dword(DwordAt(request, 8)), Word(0), Word(selector), {uint8_t(parameter.size())}, parameter}));
}

} // namespace

std::string MountTestModule() {
    const char* modules = std::getenv("CW_TEST_CAPI_MODULES");
    const char* system = std::getenv("CW_CAPI_MODULE_FOLDER");
    if (!modules || !system)
        return "CW_TEST_CAPI_MODULES and CW_CAPI_MODULE_FOLDER must name the test module's and libcapi20's "
               "module folders";
    // Only this process and the programs it starts afterwards see the bind below.
    if (::unshare(CLONE_NEWNS) != 0)
        return reason("unshare (a mount namespace needs root)");
    // Without making every mount private, the bind could spread back into the parent namespace.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return reason("making the mounts private");
    if (::mount(modules, system, nullptr, MS_BIND, nullptr) != 0)
        return reason(std::string("binding ") + modules + " over " + system);
    return {};
}

// A fresh folder per controller gives a socket path that bind cannot find already taken.
TIsdnTestController::TIsdnTestController() {
    char scratch[] = "/tmp/cw-isdn-XXXXXX";
    if (!::mkdtemp(scratch))
        throw std::runtime_error(reason("mkdtemp"));
    folder = scratch;
    home = folder + "/home";
    std::filesystem::create_directory(home);
    const std::string path = folder + "/controller";
    // The module reads the socket path as the host of this REMOTE line, through
    // capi20ext_get_host.
    std::ofstream(home + "/.capi20rc") << "# the test controller\nREMOTE cwtest " << path << " 0\n";

    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, path.c_str());
    // SEQPACKET keeps each CAPI message one record, so each recv in read gets exactly one message.
    listener = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        ::listen(listener, 8) != 0)
        throw std::runtime_error(reason("controller socket"));
    // The acceptor starts only once the socket listens and every field is set.
    acceptor = std::thread([this] { serve(); });
}

// The speaker is joined first because it writes to the application's socket. The listener's
// shutdown makes accept4 fail, so serve returns. The reader vectors are touched only after the
// acceptor is joined.
TIsdnTestController::~TIsdnTestController() {
    stopping = true;
    speaking = false;
    if (speaker.joinable())
        speaker.join();
    ::shutdown(listener, SHUT_RDWR);
    acceptor.join();
    {
        std::lock_guard guard(lock);
        // The shutdown makes each blocked recv return 0, so every reader ends before its
        // descriptor is closed.
        for (const int fd : connections)
            ::shutdown(fd, SHUT_RDWR);
    }
    for (auto& reader : readers)
        reader.join();
    for (const int fd : connections)
        ::close(fd);
    ::close(listener);
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

void TIsdnTestController::serve() {
    for (;;) {
        const int fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR)
                continue;
            return; // shut down
        }
        std::lock_guard guard(lock);
        // A connection accepted while the destructor runs is closed and gets no reader.
        if (stopping) {
            ::close(fd);
            return;
        }
        connections.push_back(fd);
        readers.emplace_back([this, fd] { read(fd); });
    }
}

void TIsdnTestController::read(int fd) {
    std::vector<uint8_t> buffer(4096);
    for (;;) {
        const ssize_t n = ::recv(fd, buffer.data(), buffer.size(), 0);
        if (n <= 0)
            return;
        {
            std::lock_guard guard(lock);
            // The module's installed probe connects and closes without sending, so it never
            // becomes the application. The registered connection does on its first put.
            application = fd; // the connection that puts is the registered application's
        }
        answer(Message(buffer.begin(), buffer.begin() + n));
    }
}

// The put is recorded and waiters are woken before any reply. A request's confirmation always goes
// out before the indication it triggers; for example, CONNECT_B3_REQ gets its confirmation, then
// CONNECT_B3_ACTIVE_IND.
void TIsdnTestController::answer(const Message& put) {
    const uint8_t command = CommandOf(put);
    const uint8_t subcommand = SubcommandOf(put);
    {
        std::lock_guard guard(lock);
        received.push_back(put);
        if (command == 0x86 && subcommand == 0x80 && put.size() >= 30) {
            // The block starts at the message length in word 0, and its size is the data length at
            // 16, capped by the bytes received. For example, length 30, data length 160 and 190
            // bytes give 160 samples.
            const size_t length = std::min<size_t>(wordAt(put, 16), put.size() - wordAt(put, 0));
            std::vector<int16_t> samples(length);
            TCapi20::DecodeSamples(put.data() + wordAt(put, 0), samples.data(), length);
            speech.insert(speech.end(), samples.begin(), samples.end());
        }
    }
    changed.notify_all();
    if (subcommand == 0x80) {
        if (command == 0x80)
            send(facilityConfirmation(put));
        else if (command == 0x82)
            send(MakeMessage(1, 0x82, 0x81, NumberOf(put), Join({Dword(Ncci), Word(0)})));
        else
            for (const Message& confirmation : ConfirmRequests()(put))
                send(confirmation);
    }
    // A CONNECT_RESP whose word at 12 is 0 brings the connection up.
    if (command == 0x02 && subcommand == 0x83 && wordAt(put, 12) == 0)
        send(ConnectActiveIndication(nextNumber(), Plci));
    else if (command == 0x82 && subcommand == 0x80)
        send(ConnectB3ActiveIndication(nextNumber(), Ncci));
    else if (command == 0x84 && subcommand == 0x80) {
        // This ends the speaker's loop without joining it; the next StartSpeech or StopSpeech, or
        // the destructor, joins it.
        speaking = false;
        send(MakeMessage(1, 0x84, 0x82, nextNumber(), Join({Dword(Ncci), Word(0), {0}})));
    } else if (command == 0x04 && subcommand == 0x80)
        send(DisconnectIndication(nextNumber(), Plci, 0x3490));
}

// Messages are dropped until some connection has put one. MSG_NOSIGNAL keeps a closed peer from
// raising SIGPIPE.
void TIsdnTestController::send(const Message& message) {
    std::lock_guard guard(lock);
    if (application >= 0)
        ::send(application, message.data(), message.size(), MSG_NOSIGNAL);
}

// Numbers start at 1 and wrap from 65535 to 0.
uint16_t TIsdnTestController::nextNumber() {
    std::lock_guard guard(lock);
    return ++number;
}

std::vector<Message> TIsdnTestController::Received() const {
    std::lock_guard guard(lock);
    return received;
}

bool TIsdnTestController::WaitFor(const std::function<bool(const Message&)>& matches,
                                  std::chrono::milliseconds limit) const {
    std::unique_lock guard(lock);
    // Every message received so far is scanned, so one that arrived before the call matches at
    // once. The predicate runs under the lock.
    return changed.wait_for(guard, limit, [&] {
        for (const Message& m : received)
            if (matches(m))
                return true;
        return false;
    });
}

bool TIsdnTestController::WaitFor(uint8_t command, uint8_t subcommand,
                                  std::chrono::milliseconds limit) const {
    return WaitFor([&](const Message& m) { return CommandOf(m) == command && SubcommandOf(m) == subcommand; },
                   limit);
}

void TIsdnTestController::Offer(const std::string& calling, const std::string& called) {
    send(ConnectIndication(nextNumber(), Plci, calling, called));
}

void TIsdnTestController::StartSpeech(double hz) {
    // Joining any earlier speaker first leaves at most one thread sending speech.
    StopSpeech();
    speaking = true;
    speaker = std::thread([this, hz] {
        std::array<int16_t, blockSamples> samples{};
        std::array<uint8_t, blockSamples> block{};
        uint16_t handle = 0;
        // The sample count runs on across blocks, so the sine keeps its phase from one block to
        // the next.
        size_t sample = 0;
        auto next = std::chrono::steady_clock::now();
        // The loop ends after a DISCONNECT_B3_REQ, StopSpeech, Hangup or the destructor.
        while (speaking && !stopping) {
            for (auto& s : samples)
                s = static_cast<int16_t>(8000 *
                                         std::sin(2 * std::numbers::pi * hz * double(sample++) / 8000));
            TCapi20::EncodeSamples(samples.data(), block.data(), block.size());
            // The controller's short form: 22 bytes, the block behind them.
            Message m =
                MakeMessage(1, 0x86, 0x82, nextNumber(),
                            Join({Dword(Ncci), Dword(0), Word(blockSamples), Word(handle++), Word(0)}));
            m.insert(m.end(), block.begin(), block.end());
            send(m);
            // Pacing from a fixed start with sleep_until holds 20 ms per block, however long the
            // send took.
            next += std::chrono::milliseconds(20);
            std::this_thread::sleep_until(next);
        }
    });
}

void TIsdnTestController::StopSpeech() {
    speaking = false;
    if (speaker.joinable())
        speaker.join();
}

void TIsdnTestController::Charge(uint32_t units) {
    // An INFO_IND on the call's PLCI: info number 0x4000, then the units as a 4-byte struct.
    send(MakeMessage(1, 0x08, 0x82, nextNumber(), Join({Dword(Plci), Word(0x4000), {4}, Dword(units)})));
}

void TIsdnTestController::TraceFrame(const Message& frame, bool sent) {
    // The word before the frame is 0x0102 for the controller's own frames and 0x0101 otherwise.
    send(MakeMessage(
        1, 0xFF, 0x82, nextNumber(),
        Join(
            {Dword(1), {'A', 'V', 'M', '!'}, Dword(0), Dword(1), {0}, Word(sent ? 0x0102 : 0x0101), frame})));
}

void TIsdnTestController::Hangup() {
    // Speech stops first, so no DATA_B3_IND follows the DISCONNECT_B3_IND. The indications then go
    // out in the order answer uses for the program's own clearing.
    StopSpeech();
    send(MakeMessage(1, 0x84, 0x82, nextNumber(), Join({Dword(Ncci), Word(0), {0}})));
    send(DisconnectIndication(nextNumber(), Plci, 0x3490));
}

std::vector<int16_t> TIsdnTestController::ReceivedSpeech() const {
    // The copy is taken under the lock, so the caller gets a stable snapshot while readers keep
    // appending.
    std::lock_guard guard(lock);
    return speech;
}

} // namespace isdntest
