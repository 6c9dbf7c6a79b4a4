// The receive thread against the scripted driver: queuing and the hand-over event, the buffer pool,
// the dispatch table and its unknown-message traces, direct speech, the end of the application, fatal
// get results and the messages a release produces.
#include "CapiFixture.h"
#include "CapiServices.h"
#include "TFCapiThread.h"

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

namespace {

using namespace std::chrono_literals;
using scripted::Call;
using scripted::MakeMessage;

// Polls the predicate every millisecond and returns true as soon as it holds, or false once the
// deadline has passed, with a default of five seconds; the predicate is checked before the
// deadline, so it gets a last check after the final sleep.
template <typename Predicate> bool eventually(Predicate predicate, std::chrono::milliseconds timeout = 5s) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!predicate()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

// Builds count Info indications numbered 1 to count, each with the same four-byte payload; for
// example, count 3 gives message numbers 1, 2 and 3, which the nested-dispatch test finds in order
// in its trace lines.
std::vector<scripted::Message> infoIndications(int count) {
    std::vector<scripted::Message> messages;
    for (int i = 0; i < count; ++i)
        messages.push_back(
            MakeMessage(1, CapiCmd::Info, CapiSub::Ind, static_cast<uint16_t>(i + 1), {0x01, 0x01, 0, 0}));
    return messages;
}

// The controller's way: the hand-over event only notes the thread; the test dispatches.
class Receive : public CapiFixture {
protected:
    // The fixture's hand-over handler is replaced so that the receive thread only records itself
    // and counts hand-overs; both fields are atomic because they are written on that thread and
    // read by the test.
    void SetUp() override {
        CapiFixture::SetUp();
        capi.OnMsgHandler = [this](TCapiThread* sender) {
            thread = sender;
            ++handOvers;
        };
    }
    // Waits for at least one hand-over and then for exactly count queued messages, so a queue that
    // overshoots count fails the wait.
    bool Queued(size_t count) {
        return eventually([&] { return thread != nullptr && thread.load()->QueuedCount() == count; });
    }

    std::atomic<TCapiThread*> thread{nullptr};
    std::atomic<int> handOvers{0};
};

// Five messages arrive in one burst but raise the hand-over once, and nothing is dumped until the
// test itself calls ProcessMessages.
TEST_F(Receive, BurstRaisesTheHandOverOnceAndOneDispatchHandlesAll) {
    ASSERT_TRUE(Open());
    driver->Inject(infoIndications(5));
    ASSERT_TRUE(Queued(5));
    EXPECT_EQ(handOvers, 1);
    EXPECT_EQ(DumpCount("Info Indication"), 0u);
    capi.ProcessMessages();
    EXPECT_EQ(DumpCount("Info Indication"), 5u);
    EXPECT_EQ(thread.load()->QueuedCount(), 0u);
}

// With 40 queued, PoolInUse stops at PoolSize, so the messages beyond the pool are held in other
// blocks, and all of them are released by the dispatch.
TEST_F(Receive, PoolOf33ThenFreshBlocks) {
    ASSERT_TRUE(Open());
    driver->Inject(infoIndications(40));
    ASSERT_TRUE(Queued(40));
    EXPECT_EQ(thread.load()->PoolInUse(), TCapiThread::PoolSize);
    capi.ProcessMessages();
    EXPECT_EQ(thread.load()->PoolInUse(), 0u);
    EXPECT_EQ(DumpCount("Info Indication"), 40u);
    // Longer messages than before reuse the entries with bigger blocks.
    driver->Inject({MakeMessage(1, CapiCmd::Facility, CapiSub::Ind, 1, std::vector<uint8_t>(500, 7))});
    ASSERT_TRUE(Queued(1));
    EXPECT_EQ(thread.load()->PoolInUse(), 1u);
    capi.ProcessMessages();
    EXPECT_TRUE(Dumped("Facility Indication"));
}

// The trace handler calls ProcessMessages while a dispatch is still running; the inner call must
// return at once, so the handler is never re-entered and the three messages keep their order.
TEST_F(Receive, NestedDispatchReturnsAtOnce) {
    ASSERT_TRUE(Open());
    bool inside = false;
    bool nested = false;
    std::vector<std::string> order;
    capi.OnCapiTrace = [&](uint32_t, const std::string& line) {
        // nested becomes true only if the handler is entered again while inside is still set,
        // which would mean the inner ProcessMessages had dispatched.
        nested = nested || inside;
        inside = true;
        if (line.find("Info Indication") != std::string::npos) // the answers are traced too
            order.push_back(line);
        capi.ProcessMessages(); // e.g. a handler that pumps window messages
        inside = false;
    };
    driver->Inject(infoIndications(3));
    ASSERT_TRUE(Queued(3));
    capi.ProcessMessages();
    InstallTraces();
    EXPECT_FALSE(nested);
    ASSERT_EQ(order.size(), 3u);
    for (size_t i = 0; i < order.size(); ++i) // message numbers 1, 2, 3 in order
        EXPECT_NE(order[i].find("08 82 0" + std::to_string(i + 1) + " 00"), std::string::npos) << order[i];
}

// Each case expects a dump title, an application trace line, or both; where the pair is not in the
// dispatch table, the trace names the command family and a number, and the unknown command 0x87 is
// traced as 135.
TEST_F(Receive, DispatchTableTitlesAndUnknownMessages) {
    struct Case {
        uint8_t command;
        uint8_t subcommand;
        const char* dump;   // message dump title, or none
        const char* logged; // application trace line, or none
    };
    const Case cases[] = {
        {CapiCmd::Alert, CapiSub::Conf, "Alert Confirm", nullptr},
        {CapiCmd::Connect, CapiSub::Ind, "Connect Indication", nullptr},
        {CapiCmd::Disconnect, CapiSub::Conf, "Disconnect Confirm", "Disconnect Confirm"},
        {CapiCmd::Listen, CapiSub::Conf, "Listen Confirm", "Listen Confirm"},
        {CapiCmd::DisconnectB3, CapiSub::Conf, "Disconnect B3 Confirm", "Disconnect B3 Confirm"},
        {CapiCmd::ConnectB3T90Active, CapiSub::Ind, "Connect B3 T90 Active Indication", nullptr},
        {0x87, CapiSub::Ind, "Unknown", "unknown message: 135"},
        {CapiCmd::ConnectActive, CapiSub::Conf, nullptr, "Unknown Connect Active message: 129"},
        {CapiCmd::Alert, CapiSub::Ind, nullptr, "Unknown Alert message: 130"},
        {CapiCmd::Connect, CapiSub::Resp, nullptr, "Unknown Connect Message: 131"},
        {CapiCmd::Listen, CapiSub::Ind, nullptr, "Unknown Listen message: 130"},
        {CapiCmd::ConnectB3T90Active, CapiSub::Conf, nullptr, "Unknown Connect B3 T90 message: 129"},
        {CapiCmd::Manufacturer, CapiSub::Req, nullptr, "Unknown Manufacturer message: 128"},
    };
    ASSERT_TRUE(Open());
    std::vector<scripted::Message> messages;
    for (const Case& c : cases)
        messages.push_back(MakeMessage(1, c.command, c.subcommand, 7, {1, 0, 0, 0}));
    driver->Inject(messages);
    ASSERT_TRUE(Queued(messages.size()));
    // Lines written during Open are dropped, so the checks below see only what this dispatch
    // writes.
    ClearLines();
    capi.ProcessMessages();
    for (const Case& c : cases) {
        if (c.dump) {
            EXPECT_TRUE(Dumped(c.dump)) << c.dump;
        }
        if (c.logged) {
            EXPECT_TRUE(Logged(c.logged)) << c.logged;
        }
    }
    // Exactly one Alert Confirm dump shows that the unknown Alert indication was not dumped under
    // the confirm's title.
    EXPECT_EQ(DumpCount("Alert Confirm"), 1u);
}

TEST_F(Receive, ScriptedAnswersAreDispatched) {
    // The responder answers each put with a confirmation, so the two puts below leave two messages
    // queued.
    driver->SetResponder(scripted::ConfirmRequests(0x2002));
    ASSERT_TRUE(Open());
    TCapiMessage listen;
    listen.StartMessage(1, CapiCmd::Listen, CapiSub::Req, capi.NextMessageNumber());
    listen.AppendDword(1);
    ASSERT_EQ(capi.PutCapiMessage(capi.ApplID(), listen), 0);
    TCapiMessage data;
    data.StartMessage(1, CapiCmd::DataB3, CapiSub::Req, capi.NextMessageNumber());
    data.AppendDword(0x10101);
    data.AppendDword(0); // the 32-bit data field stays 0
    data.AppendWord(160);
    data.AppendWord(5); // data handle
    data.AppendWord(0);
    const std::vector<uint8_t> block(160, 0x5A);
    // The address of the speech block goes into the message as a 64-bit word; block must stay
    // alive until the driver has taken the put.
    data.AppendQword(reinterpret_cast<uintptr_t>(block.data()));
    // The length must match the layout, because the address is read back from the driver's copy at
    // the Data64 offset.
    ASSERT_EQ(data.Length(), DataB3Layout::Length);
    capi.DirectInData = false; // queue the speech confirmation too, to look at it
    ASSERT_EQ(capi.PutCapiMessage(capi.ApplID(), data), 0);
    ASSERT_TRUE(Queued(2));
    capi.ProcessMessages();
    EXPECT_TRUE(Logged("Listen Confirm"));
    // The Listen request was put first, so puts[1] is the DataB3 request; its address must reach
    // the driver unchanged.
    const auto puts = driver->Puts();
    ASSERT_EQ(puts.size(), 2u);
    uint64_t address = 0;
    std::memcpy(&address, puts[1].data() + DataB3Layout::Data64, sizeof address);
    EXPECT_EQ(address, reinterpret_cast<uintptr_t>(block.data()));
}

// While DirectInData is on, a DataB3 indication is handled on the receive thread without being
// queued or raising a hand-over; once it is off, the indication is queued like any other message.
TEST_F(Receive, SpeechIsHandledOnTheReceiveThreadUnlessDirectInDataIsOff) {
    ASSERT_TRUE(Open());
    const auto data = MakeMessage(1, CapiCmd::DataB3, CapiSub::Ind, 1, std::vector<uint8_t>(22, 0));
    driver->Inject({data});
    // Waiting until the speech block is fetched makes sure that the one hand-over counted next
    // belongs to the Info message.
    ASSERT_TRUE(driver->WaitUntilFetched(5s));
    driver->Inject(infoIndications(1)); // fetched after the speech block
    ASSERT_TRUE(Queued(1));
    EXPECT_EQ(handOvers, 1); // for the info message only
    // Emptying the queue here means that Queued(1) below counts only the speech message, which
    // raises a second hand-over.
    capi.ProcessMessages();

    capi.DirectInData = false;
    driver->Inject({data});
    ASSERT_TRUE(Queued(1));
    EXPECT_EQ(handOvers, 2);
}

TEST_F(Receive, EndOfApplicationEndsTheThread) {
    ASSERT_TRUE(Open());
    // rfind with position 0 tests for a prefix; waiting for the creation trace makes the end of
    // the application reach a running thread.
    ASSERT_TRUE(eventually([&] {
        const auto lines = AppLines();
        return std::any_of(lines.begin(), lines.end(), [](const std::string& l) {
            return l.rfind("T: CAPI thread created: 0x", 0) == 0;
        });
    }));
    driver->EndApplication(); // waits now return 0x1101
    ASSERT_TRUE(eventually([&] {
        const auto lines = AppLines();
        return std::any_of(lines.begin(), lines.end(), [](const std::string& l) {
            return l.rfind("T: CAPI thread terminating: 0x", 0) == 0;
        });
    }));
    // A stopped thread takes no more puts.
    TCapiMessage m;
    m.StartMessage(1, CapiCmd::Info, CapiSub::Req, capi.NextMessageNumber());
    const int puts = driver->Calls(Call::PutMessage);
    // The put still returns 0, but the driver's count of PutMessage calls stays the same, so
    // nothing reaches the driver once the thread has stopped.
    EXPECT_EQ(capi.PutCapiMessage(capi.ApplID(), m), 0);
    EXPECT_EQ(driver->Calls(Call::PutMessage), puts);
    // Closing is still needed after the thread ends, since the device stays marked as opened until
    // then.
    capi.CloseDevice();
    EXPECT_FALSE(capi.DeviceOpened());
}

TEST_F(Receive, DriverDyingInTheWaitEndsTheThread) {
    // Set before Open, so the receive thread's wait throws; the thread logs that CAPI died and
    // ends.
    driver->ThrowInCall(Call::WaitForSignal);
    ASSERT_TRUE(Open());
    ASSERT_TRUE(eventually([&] { return Logged("CAPI died"); }));
    capi.CloseDevice();
}

TEST_F(Receive, FatalGetIsReportedFromTheReceiveThread) {
    std::atomic<int> errors{0};
    std::atomic<uint16_t> type{0};
    std::thread::id raisedOn;
    // The handler runs on the receive thread; raisedOn is read only after errors reaches 1, and
    // the atomic increment orders that read after the write.
    capi.OnError = [&](uint32_t id, uint16_t notifyType) {
        EXPECT_EQ(id, 0u);
        raisedOn = std::this_thread::get_id();
        type = notifyType;
        ++errors;
    };
    driver->SetFatalText("socket closed");
    ASSERT_TRUE(Open());
    driver->FailCall(Call::GetMessage, 0x1108);
    driver->Inject(infoIndications(1));
    ASSERT_TRUE(eventually([&] { return errors == 1; }));
    EXPECT_EQ(type, 0x1108);
    EXPECT_NE(raisedOn, std::this_thread::get_id());
    // The fatal text is read under the queue lock, since the receive thread sets it.
    capi.LockQueue();
    EXPECT_EQ(capi.FatalMessage(), "socket closed");
    capi.UnlockQueue();
    EXPECT_TRUE(Logged("GetCapiMessage error: 0x1108"));
    // A fatal get leaves the device open, and closing is left to the main thread.
    EXPECT_TRUE(capi.DeviceOpened());
    capi.CloseDevice();
}

TEST_F(Receive, FatalGetWithoutHandlerEndsTheThreadAndLeavesTheCloseToTheMainThread) {
    // Without an OnError handler the failure is only logged, and the thread ends while the device
    // stays open until CloseDevice.
    ASSERT_TRUE(Open());
    driver->FailCall(Call::GetMessage, 0x1108);
    driver->Inject(infoIndications(1));
    ASSERT_TRUE(eventually([&] { return Logged("GetCapiMessage error: 0x1108"); }));
    EXPECT_TRUE(capi.DeviceOpened());
    capi.CloseDevice();
    EXPECT_FALSE(capi.DeviceOpened());
}

TEST_F(Receive, ReleaseDrainsAndDispatchesWhatTheReleaseProduces) {
    driver->SetManufacturer("KORVEX SIP");
    // These three messages are delivered only when the application is released, so CloseDevice
    // must fetch and dispatch them before it returns.
    driver->InjectOnRelease({MakeMessage(1, CapiCmd::Disconnect, CapiSub::Ind, 1, {1, 1, 0, 0, 0x90, 0x34}),
                             MakeMessage(1, CapiCmd::Disconnect, CapiSub::Ind, 2, {1, 2, 0, 0, 0x90, 0x34}),
                             MakeMessage(1, CapiCmd::Listen, CapiSub::Conf, 3, {1, 0, 0, 0, 0, 0})});
    ASSERT_TRUE(Open());
    capi.CloseDevice();
    EXPECT_EQ(DumpCount("Disconnect Indication"), 2u);
    EXPECT_TRUE(Logged("Listen Confirm"));
    // Pending 0 shows the release drained everything, and OverlappingGets 0 shows no two gets ran
    // at the same time.
    EXPECT_EQ(driver->Pending(), 0u);
    EXPECT_EQ(driver->OverlappingGets(), 0);
}

TEST_F(Receive, WithoutHandOverTheThreadDispatchesItself) {
    // With no hand-over handler, the receive thread dispatches the messages itself, and the test
    // never calls ProcessMessages.
    capi.OnMsgHandler = nullptr;
    ASSERT_TRUE(Open());
    driver->Inject(infoIndications(4));
    ASSERT_TRUE(eventually([&] { return DumpCount("Info Indication") == 4; }));
}

TEST_F(Receive, ReleaseWhileMessagesStreamIn) {
    // Gets from the main thread's drain and the receive thread never overlap.
    driver->SetManufacturer("KORVEX");
    driver->InjectOnRelease(infoIndications(50));
    // Twenty open-close cycles, each with messages still arriving when the close starts and
    // another 50 produced by the release, race the drain against the receive thread.
    for (int i = 0; i < 20; ++i) {
        ASSERT_TRUE(Open());
        driver->Inject(infoIndications(20));
        capi.CloseDevice();
    }
    EXPECT_EQ(driver->OverlappingGets(), 0);
}

} // namespace
