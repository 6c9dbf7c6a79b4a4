// The fixture of the driver tests: a profile in the test data folder, the driver opened through
// its exports as the program opens it, and helpers for the steps every call test takes.
#pragma once

#include "KorvexClient.h"
#include "TestPeers.h"

#include "CapiTypes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <thread>

namespace korvextest {

inline constexpr std::uint16_t InfoAlerting = 0x8001;
inline constexpr std::uint16_t InfoProgress = 0x001E;

class DriverTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes the profile, loads the library, registers the application and sends what the program
    // sends after opening (trace on, listen, sample rate).
    void Open(const profiles::TProfile& profile, bool listen = true, std::uint16_t rate = 8000);
    // The sample-rate request and its confirmation. The request queues behind all the driver thread
    // had to do, so by the confirmation that is done (a finished call freed, say).
    bool ConfirmSampleRate();
    // KORV 2 states until `state` arrives; the reason of that report.
    std::optional<std::string> WaitRegistration(int state,
                                                std::chrono::milliseconds timeout = std::chrono::seconds(10));

    // CONNECT_REQ and its CONF; the PLCI (0 on failure).
    std::uint32_t Dial(const std::string& number, bool anonymous = false);
    // CONNECT_B3_REQ and CONNECT_B3_ACTIVE_IND; the NCCI.
    std::uint32_t StartSpeech(std::uint32_t plci);
    // Sends `ms` of a sine in 20 ms blocks paced in real time, at the opened rate.
    void SendTone(std::uint32_t ncci, double frequency, int ms) {
        SendTone(std::vector{ncci}, frequency, ms);
    }
    // The same tone to several calls at once, as the program sends the microphone to every call.
    void SendTone(const std::vector<std::uint32_t>& nccis, double frequency, int ms);
    // A 1 kHz tone sent on a call with an echoing peer comes back.
    void ExpectToneEchoed(std::uint32_t ncci);
    // DISCONNECT_B3_REQ + DISCONNECT_REQ, waiting for DISCONNECT_IND.
    void HangUp(std::uint32_t plci);
    std::optional<TReceived> WaitDisconnect(std::uint32_t plci,
                                            std::chrono::milliseconds timeout = std::chrono::seconds(10));
    std::optional<TReceived> WaitInfo(std::uint32_t plci, std::uint16_t info,
                                      std::chrono::milliseconds timeout = std::chrono::seconds(10));
    // Value `index` (from 0) of the next statistics report (KORV 10) of any call.
    std::optional<std::uint32_t> NextStatistic(std::size_t index);
    // The SIP trace (KORV 14) texts received so far.
    std::string Trace();
    // Level of `frequency` in `samples` (Goertzel), relative to full scale.
    static double ToneLevel(const std::vector<std::int16_t>& samples, double frequency, std::uint32_t rate);

    std::unique_ptr<TKorvexClient> client;
    std::uint16_t sampleRate = 8000;
    profiles::TProfile profile;
};

} // namespace korvextest
