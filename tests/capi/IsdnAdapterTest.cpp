// The client over the ISDN adapter, real libcapi20 and its test module, with the test controller as
// the ISDN line: identity, start-up, a call with speech both ways, charging, the D-channel trace and
// the release; and the reason given when no controller is there.
#include "CapiFixture.h"
#include "DataB3Form.h"
#include "IsdnTestController.h"
#include "WithIsdnTestModule.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace {

using namespace std::chrono_literals;
using isdntest::TIsdnTestController;

std::string adapterPath() {
    // The adapter library is loaded from the program's own folder.
    return platform::ProgramFolder() + IsdnCapiFileName;
}

class IsdnAdapter : public isdntest::TWithIsdnTestModule<CapiFixture> {
protected:
    // Runs the main thread's share (queued messages) until the condition holds.
    bool Until(const std::function<bool()>& done, std::chrono::seconds limit = 10s) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (!done()) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            capi.ProcessMessages();
            std::this_thread::sleep_for(5ms);
        }
        return true;
    }
};

TEST_F(IsdnAdapter, ACallThroughLibcapi20) {
    TIsdnTestController controller;
    ::setenv("HOME", controller.Home().c_str(), 1);
    // OnL3Trace and OnData take this lock because they may run outside the test thread, while the
    // Until conditions read the same values.
    std::mutex lock;
    uint32_t offered = 0, charge = 0;
    size_t blocks = 0, bytes = 0;
    std::vector<std::string> traced;
    std::atomic<bool> cleared = false;
    uint16_t offerNumber = 0;
    std::atomic<bool> active = false;
    capi.OnConnect = [&](uint32_t plci, uint16_t number) {
        offered = plci;
        offerNumber = number;
    };
    capi.OnConnectActive = [&](uint32_t, uint16_t) { active = true; };
    capi.OnDisconnect = [&](uint32_t, const std::string&) { cleared = true; };
    capi.OnInfo = [&](uint32_t, uint16_t type, const std::string& text) {
        // Info of type 0x4000 carries the charge as decimal text, which stoul turns into the
        // number checked later.
        if (type == 0x4000)
            charge = static_cast<uint32_t>(std::stoul(text));
    };
    capi.OnL3Trace = [&](uint32_t, const std::string& line) {
        std::lock_guard guard(lock);
        traced.push_back(line);
    };
    capi.OnData = [&](uint32_t, const void*, uint16_t size) {
        std::lock_guard guard(lock);
        ++blocks;
        bytes += size;
    };

    ASSERT_TRUE(capi.OpenDevice(adapterPath()));
    EXPECT_TRUE(capi.IsIsdnCapi());
    EXPECT_EQ(capi.GetManufacturer(), "Callwright test controller (AVM trace)");
    EXPECT_EQ(capi.GetVersion(), "2.0 (3.11-7)");
    EXPECT_EQ(capi.GetNumberOfControllers(), 1);
    EXPECT_TRUE(capi.Profile().SupplementaryServices);
    capi.SetDChannelTrace(true);
    capi.ListenRequest();
    // The listen request (command 0x05, subcommand 0x80) must reach the controller before a call
    // can be offered.
    ASSERT_TRUE(controller.WaitFor(0x05, 0x80, 10s));
    // "KORV" requests never reach an ISDN controller; the trace switch is the controller's own.
    EXPECT_NE(capi.SetSampleRate(16000, false), 0);
    EXPECT_TRUE(controller.WaitFor(
        [](const auto& m) { return scripted::CommandOf(m) == 0xFF && m.size() > 15 && m[12] == 'A'; }, 10s));

    controller.Offer("0301234567", "100");
    ASSERT_TRUE(Until([&] { return offered != 0; }));
    EXPECT_EQ(capi.CallingPartyNumber(), "0301234567");
    // Accepts the offered call, answering with the PLCI and message number saved by OnConnect.
    capi.ConnectResponse(offered, 0, offerNumber);
    ASSERT_TRUE(Until([&] { return active.load(); }));
    capi.ConnectB3Request(offered);
    // The controller has to receive the B3 connect request before any speech is sent.
    ASSERT_TRUE(controller.WaitFor(0x82, 0x80, 10s));
    controller.StartSpeech(1000);
    ASSERT_TRUE(Until([&] {
        std::lock_guard guard(lock);
        return blocks >= 10;
    }));
    {
        std::lock_guard guard(lock);
        // Each speech block is 160 bytes, so the byte count must be exactly 160 times the block
        // count.
        EXPECT_EQ(bytes, blocks * 160) << "speech blocks of 20 ms";
    }
    // Received data blocks are answered with command 0x86 and subcommand 0x83, and the block sent
    // below arrives with subcommand 0x80.
    EXPECT_TRUE(
        controller.WaitFor([](const auto& m) { return scripted::CommandOf(m) == 0x86 && m[5] == 0x83; }, 10s))
        << "received blocks are answered";
    const std::array<uint8_t, 160> microphone{};
    EXPECT_EQ(capi.SendData(TIsdnTestController::Ncci, microphone.data(), microphone.size()), 0);
    EXPECT_TRUE(controller.WaitFor(
        [](const auto& m) { return scripted::CommandOf(m) == 0x86 && m[5] == 0x80; }, 10s));
    EXPECT_GE(controller.ReceivedSpeech().size(), 160u);

    controller.Charge(12);
    // This frame should come back through OnL3Trace, since SetDChannelTrace turned the D-channel
    // trace on.
    controller.TraceFrame({0x08, 0x01, 0x01, 0x05, 0x04, 0x03, 0x80, 0x90, 0xA3}, false);
    EXPECT_TRUE(Until([&] {
        std::lock_guard guard(lock);
        return charge == 12 && !traced.empty();
    })) << "charge "
        << charge;

    controller.Hangup();
    EXPECT_TRUE(Until([&] { return cleared.load(); }));
    const auto start = std::chrono::steady_clock::now();
    // The close is timed so that a receive thread stuck in its wait would fail the 30 s bound
    // below.
    capi.CloseDevice(); // the receive thread leaves its wait
    EXPECT_FALSE(capi.DeviceOpened());
    EXPECT_LT(std::chrono::steady_clock::now() - start, 30s);
}

TEST_F(IsdnAdapter, WithoutAControllerTheReasonIsLogged) {
    ::setenv("HOME", "/nonexistent", 1);
    EXPECT_FALSE(capi.OpenDevice(adapterPath()));
    EXPECT_TRUE(Logged("OpenDevice failed"));
    // The failure reason is kept for FatalMessage as well as being logged.
    EXPECT_NE(capi.FatalMessage().find("ISDN controller"), std::string::npos) << capi.FatalMessage();
}

TEST(IsdnMessageForms, ShortSpeechIndicationsReachTheClientInThe64BitForm) {
    // DATA_B3_IND of 22 bytes, NCCI 0x10101, a 3-byte block behind it.
    std::array<uint8_t, 40> shortForm = {22,   0,    1,    0, 0x86, 0x82, 7, 0, 1, 1,   1,   0,  0xAA,
                                         0xAA, 0xAA, 0xAA, 3, 0,    5,    0, 0, 0, 'a', 'b', 'c'};
    // The 22-byte short form is rewritten in place as the longer 64-bit form. The 32-bit address
    // is zeroed, the handle at offset 18 is kept, and the block's three bytes are moved to offset
    // 30, where the stored pointer now points.
    isdn::ToClientForm(shortForm.data());
    const uint8_t* form = shortForm.data();
    EXPECT_EQ(isdn::MessageLength(form), CAPI_DATA_B3_LEN64);
    EXPECT_EQ(scripted::DwordAt({form, form + 30}, 12), 0u) << "no 32-bit address";
    EXPECT_EQ(form[18], 5) << "the data handle kept";
    uint64_t address;
    std::memcpy(&address, form + CAPI_DATA_B3_DATA64_OFFSET, sizeof(address));
    EXPECT_EQ(address, reinterpret_cast<std::uintptr_t>(form + 30));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(address), 3), "abc");

    // The 64-bit form stays as it is, as does any other message.
    const auto longForm = shortForm;
    // A second pass over the message, now in the 64-bit form, leaves every byte as it is.
    isdn::ToClientForm(shortForm.data());
    EXPECT_EQ(shortForm, longForm);
    std::array<uint8_t, 12> listenConf = {12, 0, 1, 0, 0x05, 0x81, 1, 0, 1, 0, 0, 0};
    const auto unchanged = listenConf;
    // Messages other than a data indication pass through unchanged.
    isdn::ToClientForm(listenConf.data());
    EXPECT_EQ(listenConf, unchanged);
}

TEST(IsdnMessageForms, PutsGoThroughACopyOfTheirStatedLength) {
    isdn::TMessageBuffer buffer{};
    const std::array<uint8_t, 12> listen = {12, 0, 1, 0, 0x05, 0x80, 1, 0, 1, 0, 0, 0};
    // The copy holds exactly the length stated in the message's first two bytes.
    EXPECT_TRUE(isdn::CopyForPut(listen.data(), buffer));
    EXPECT_TRUE(std::equal(listen.begin(), listen.end(), buffer.begin()));
    // Lengths below the 8-byte header, or above the send buffer, are refused instead of being
    // copied.
    for (const uint16_t length : {uint16_t{7}, uint16_t{isdn::SendBufferSize + 1}}) {
        std::array<uint8_t, 8> header = {uint8_t(length), uint8_t(length >> 8), 1, 0, 0x05, 0x80, 1, 0};
        EXPECT_FALSE(isdn::CopyForPut(header.data(), buffer)) << length;
    }
}

} // namespace
