// Each input is one datagram to a live SIP engine on loopback, followed by an OPTIONS whose answer
// shows that the engine handled it and still answers: the stack's parser, the driver's repairs of
// whole datagrams and every request and response handler behind them.
#include "EngineEvents.h"
#include "SipEngine.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

using namespace korvex;

// The program's side: calls offered are refused at once, everything else is dropped.
class TRefusingEvents : public TEngineEvents {
public:
    // Set by TLiveEngine right after the engine is built, since the engine takes these events
    // first; IncomingCall dereferences it.
    TSipEngine* engine = nullptr;
    void RegistrationChanged(TRegState, const std::string&, const std::string&, bool) override {}
    void PasswordPrompt(const std::string&) override {}
    // The reject is handed to engine->Post rather than called inside this callback, and every
    // offered call gets 486 Busy Here.
    void IncomingCall(std::uint16_t plci, const TIncomingCall&) override {
        engine->Post([this, plci] { engine->Reject(plci, 486, "Busy Here"); });
    }
    void Alerting(std::uint16_t) override {}
    void EarlyMedia(std::uint16_t) override {}
    void Connected(std::uint16_t, const std::string&) override {}
    void CallEnded(std::uint16_t, std::uint16_t, const std::string&, std::uint8_t) override {}
    void SpeechBlock(std::uint16_t, const std::vector<std::uint8_t>&) override {}
    void DigitReceived(std::uint16_t, char) override {}
    void HoldResult(std::uint16_t, bool, std::uint16_t) override {}
    void RemoteHold(std::uint16_t, bool) override {}
    void MessageReceived(const std::string&, const std::string&, const std::string&) override {}
    void MessageResult(const std::string&) override {}
    void CallText(std::uint16_t, const std::string&) override {}
    void TransferResult(std::uint16_t, std::uint16_t) override {}
    void DeflectResult(std::uint16_t, std::uint16_t) override {}
    void Statistics(std::uint16_t, const TStatValues&) override {}
    void SipTrace(bool, const std::string&) override {}
    void PresenceChanged(const std::string&, TPresence) override {}
    void MessagesWaiting(std::uint32_t, const std::string&) override {}
    void NeighbourChanged(const TNeighbour&) override {}
};

int freeUdpPort() {
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    socklen_t length = sizeof(address);
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    close(fd);
    return ntohs(address.sin_port);
}

class TLiveEngine {
public:
    // A failed start aborts the whole run, since no input could then reach an engine.
    TLiveEngine() {
        TKorvexAccount account;
        account.user = account.authUser = "alice";
        account.realm = "127.0.0.1";
        account.localPort = freeUdpPort();
        account.codecs = {8, 0, 9};
        engine = std::make_unique<TSipEngine>(account, events);
        // Set before Start, so no incoming call can be reported while the pointer is still null.
        events.engine = engine.get();
        std::string error;
        if (!engine->Start(error)) {
            std::fprintf(stderr, "SIP engine: %s\n", error.c_str());
            std::abort();
        }
        to.sin_family = AF_INET;
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        to.sin_port = htons(static_cast<std::uint16_t>(account.localPort));
        // The sender binds loopback on a kernel-chosen port, so the engine's answers come back to
        // this socket. The 5 s receive timeout lets Ping detect an engine that has stopped
        // answering.
        fd = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in local = to;
        local.sin_port = 0;
        bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof(local));
        timeval timeout{5, 0};
        setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout));
    }

    ~TLiveEngine() {
        // The engine stops first, while the events object and the socket it may still use exist.
        engine->Stop();
        close(fd);
    }

    void Send(const std::uint8_t* data, std::size_t size) {
        sendto(fd, data, size, 0, reinterpret_cast<const sockaddr*>(&to), sizeof(to));
    }

    // Sends a ping and waits for its answer; answers to the input itself are skipped.
    void Ping() {
        // A fresh number per ping gives each OPTIONS its own Call-ID and branch, so answers to
        // earlier pings or to the input never match this one.
        const std::string id = "ping-" + std::to_string(++pings);
        const std::string port = std::to_string(ntohs(to.sin_port));
        // The Via names port 9, but with rport the answer goes back to the port the request came
        // from, which is this socket.
        const std::string ping =
            "OPTIONS sip:alice@127.0.0.1:" + port +
            " SIP/2.0\r\nVia: SIP/2.0/UDP 127.0.0.1:9;branch=z9hG4bK" + id +
            ";rport\r\nFrom: <sip:fuzz@127.0.0.1>;tag=f\r\nTo: <sip:alice@127.0.0.1>\r\nCall-ID: " + id +
            "\r\nCSeq: 1 OPTIONS\r\nContent-Length: 0\r\n\r\n";
        Send(reinterpret_cast<const std::uint8_t*>(ping.data()), ping.size());
        char buffer[65536];
        for (;;) {
            const ssize_t n = recv(fd, buffer, sizeof(buffer) - 1, 0);
            // After 5 s with nothing received the run aborts, which the fuzzer records as a crash
            // of this input.
            if (n <= 0) {
                std::fprintf(stderr, "the engine stopped answering\n");
                std::abort();
            }
            // Any other datagram, such as an answer to the input or a request the engine sends, is
            // read and skipped.
            if (std::string(buffer, static_cast<std::size_t>(n)).find("Call-ID: " + id + "\r\n") !=
                std::string::npos)
                return;
        }
    }

private:
    TRefusingEvents events;
    std::unique_ptr<TSipEngine> engine; // stopped before the events it reports to go
    sockaddr_in to{};
    int fd = -1;
    unsigned pings = 0;
};

} // namespace

// One static engine serves every input and is built on the first call, so state left by earlier
// inputs carries over. Empty inputs are skipped. Inputs over 65000 bytes are skipped as well,
// which keeps them under the 65507-byte limit of a UDP payload over IPv4.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static TLiveEngine live;
    if (size == 0 || size > 65000)
        return 0;
    live.Send(data, size);
    live.Ping();
    return 0;
}
