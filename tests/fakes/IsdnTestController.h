// The far side of the libcapi20 test module (lib_capi_mod_cwtest): an ISDN controller played by the
// test. It listens on a Unix socket named in the REMOTE line of a ~/.capi20rc it writes, confirms every
// request the program puts and answers the call-control steps as a controller would (the connection
// after CONNECT_RESP, B3 after CONNECT_B3_REQ, clearing after DISCONNECT_REQ); a test makes it offer a
// call, send speech, a charge and D-channel frames, or clear the call. libcapi20 finds the module only
// in its fixed module folder, so tests first bind-mount the module's folder there (MountTestModule).
#pragma once

#include "ScriptedCapiDriver.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace isdntest {

using scripted::Message;

// In a mount namespace of this process (and the programs it starts), the folder of the test module in
// place of libcapi20's module folder; both come from the environment (CW_TEST_CAPI_MODULES,
// CW_CAPI_MODULE_FOLDER). Call it before any thread starts. Empty when done, else the reason.
std::string MountTestModule();

class TIsdnTestController {
public:
    static constexpr uint32_t Plci = 0x0101;
    static constexpr uint32_t Ncci = 0x10101;

    TIsdnTestController();
    ~TIsdnTestController();
    TIsdnTestController(const TIsdnTestController&) = delete;
    TIsdnTestController& operator=(const TIsdnTestController&) = delete;

    // The folder to give libcapi20 as HOME: its .capi20rc names the module and the socket.
    const std::string& Home() const { return home; }

    // Every message the program put, in order (a DATA_B3_REQ with its block behind it).
    std::vector<Message> Received() const;
    // Waits until a put message matches; false after the limit.
    bool WaitFor(const std::function<bool(const Message&)>& matches, std::chrono::milliseconds limit) const;
    bool WaitFor(uint8_t command, uint8_t subcommand, std::chrono::milliseconds limit) const;

    // A voice call from `calling` to `called`.
    void Offer(const std::string& calling, const std::string& called);
    // 20 ms blocks of a sine in the line coding, paced in real time, while B3 is up.
    void StartSpeech(double hz);
    void StopSpeech();
    // Charging units of the call (INFO_IND 0x4000).
    void Charge(uint32_t units);
    // A D-channel frame in an "AVM!" trace indication; `sent` for the controller's own frames.
    void TraceFrame(const Message& frame, bool sent);
    // The far end clears the call.
    void Hangup();
    // The microphone's samples the program sent, decoded.
    std::vector<int16_t> ReceivedSpeech() const;

private:
    void serve();
    void read(int fd);
    void answer(const Message& put);
    void send(const Message& message);
    uint16_t nextNumber();

    std::string folder;
    std::string home;
    int listener = -1;
    int application = -1;         // the registered application's connection, under lock
    std::vector<int> connections; // under lock
    std::atomic<bool> stopping{false};
    std::atomic<bool> speaking{false};
    mutable std::mutex lock;
    mutable std::condition_variable changed;
    std::vector<Message> received;
    std::vector<int16_t> speech;
    uint16_t number = 0;
    std::vector<std::thread> readers;
    std::thread acceptor;
    std::thread speaker;
};

} // namespace isdntest
