// A small CAPI application for the driver tests: loads libkorvex.so with dlopen and drives it only
// through its exports, the way the program does, with a receive thread that answers indications.
#pragma once

#include "CapiMessage.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace korvextest {

// One message received from the driver (a copy).
struct TReceived {
    std::vector<std::uint8_t> bytes;
    std::uint8_t command = 0;
    std::uint8_t subcommand = 0;
    std::uint16_t number = 0;
    std::uint32_t id = 0;

    // A reader positioned after the identifier.
    TCapiMessage Reader() const;
    // KORV messages: function number, and a reader positioned after it.
    int KorvFunction() const;
    TCapiMessage KorvReader() const;
};

using TMatch = std::function<bool(const TReceived&)>;

// Threads: the test thread calls everything; the receive thread runs inside.
class TKorvexClient {
public:
    explicit TKorvexClient(const std::string& libraryPath);
    ~TKorvexClient();
    TKorvexClient(const TKorvexClient&) = delete;
    TKorvexClient& operator=(const TKorvexClient&) = delete;

    bool Loaded() const { return library != nullptr; }
    std::string Manufacturer();
    std::vector<std::uint8_t> Profile(std::uint32_t controller);
    std::uint32_t Register();
    // LISTEN off, RELEASE and join the receive thread; the result of CAPI_RELEASE.
    std::uint32_t Release();
    std::string Fatal();
    std::uint32_t Put(const TCapiMessage& message);
    // The result of the last CAPI_WAIT_FOR_SIGNAL (0x1101 after release).
    std::uint32_t LastWaitResult() const { return lastWait; }

    // Builders of the program's requests.
    std::uint16_t NextNumber() { return number++; }
    std::uint32_t Listen(bool on);
    std::uint32_t Korv(std::uint32_t id, std::uint8_t function, const std::vector<std::uint8_t>& data);
    std::uint32_t SetSampleRate(std::uint16_t rate);
    std::uint32_t Connect(const std::string& number, bool anonymous = false);
    std::uint32_t ConnectResp(std::uint32_t plci, std::uint16_t reject);
    std::uint32_t Simple(std::uint8_t command, std::uint8_t subcommand, std::uint32_t id);
    std::uint32_t Facility(std::uint32_t id, std::uint16_t selector, const std::vector<std::uint8_t>& param);
    std::uint32_t SendData(std::uint32_t ncci, const std::vector<std::int16_t>& samples);
    std::uint32_t SendSms(const std::string& number, const std::string& text);

    // Waits for the first unread message that matches, and marks it read.
    std::optional<TReceived> WaitFor(const TMatch& match,
                                     std::chrono::milliseconds timeout = std::chrono::seconds(10));
    std::optional<TReceived> WaitFor(std::uint8_t command, std::uint8_t subcommand,
                                     std::chrono::milliseconds timeout = std::chrono::seconds(10));
    std::optional<TReceived> WaitKorv(int function,
                                      std::chrono::milliseconds timeout = std::chrono::seconds(10));
    // Every message received so far (read or not).
    std::vector<TReceived> All();
    // Speech received for an NCCI (16-bit samples) and the number of blocks.
    std::vector<std::int16_t> Speech(std::uint32_t ncci);
    std::size_t SpeechBlocks(std::uint32_t ncci);
    std::vector<std::size_t> SpeechBlockSizes(std::uint32_t ncci);
    // When each speech block arrived.
    std::vector<std::chrono::steady_clock::time_point> SpeechBlockTimes(std::uint32_t ncci);

private:
    void receiveLoop();
    void answer(const TReceived& message);

    void* library = nullptr;
    std::map<std::string, void*> functions;
    std::uint32_t applId = 0;
    std::atomic<std::uint16_t> number{1};
    std::thread receiver;
    std::uint32_t lastWait = 0;

    std::mutex mutex;
    std::condition_variable arrived;
    std::vector<TReceived> received;
    std::vector<bool> read;
    std::map<std::uint32_t, std::vector<std::int16_t>> speech;
    std::map<std::uint32_t, std::vector<std::size_t>> speechBlocks;
    std::map<std::uint32_t, std::vector<std::chrono::steady_clock::time_point>> speechTimes;
};

} // namespace korvextest
