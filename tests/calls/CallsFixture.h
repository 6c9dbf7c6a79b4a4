// A call list wired to a TCapi20 over the scripted driver the way the controller wires it, with the
// driver's answers scripted (CONNECT_CONF hands out PLCIs, DATA_B3_REQ blocks are kept) and the row
// updates recorded.
#pragma once

#include "CallList.h"
#include "CapiCallDriver.h"
#include "CapiTypes.h"
#include "ScriptedIndications.h"
#include "TFCapi20.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace callstest {

using namespace std::chrono_literals;
using scripted::Message;

using scripted::Dword;
using scripted::Join;
using scripted::Word;
// Reads a little-endian word, returning 0 when the message is too short. For example, bytes 0x03
// 0x00 at the offset give 3.
inline uint16_t WordAt(const Message& m, size_t offset) {
    return m.size() >= offset + 2 ? uint16_t(m[offset] | m[offset + 1] << 8) : 0;
}

// The client's call-control requests, with the supplementary services it does not offer yet accepted
// here, so that the list's hold rules can run against the rest of the real path.
class TTestCallDriver : public calls::TCapiCallDriver {
public:
    using TCapiCallDriver::TCapiCallDriver;
    // Records the request and returns HoldResult, so a test can script a refused hold.
    uint16_t HoldRequest(uint32_t id) override { return note("Hold", id, HoldResult); }
    uint16_t RetrieveRequest(uint32_t id) override { return note("Retrieve", id, 0); }
    uint16_t SendDTMF(uint32_t id, const std::string& digits) override {
        return note("DTMF " + digits, id, 0);
    }
    uint16_t DtmfListen(uint32_t id, bool on) override { return note(on ? "Listen" : "NoListen", id, 0); }
    uint16_t DeflectRequest(uint32_t id, const std::string& to) override {
        return note("Deflect " + to, id, 0);
    }

    // Returns a copy taken under the lock, since requests can be noted while a test reads the
    // list.
    std::vector<std::string> Services() {
        std::lock_guard lock(mutex);
        return services;
    }
    uint16_t HoldResult = 0;

private:
    // Each entry is the request text followed by the id in uppercase hex, e.g. "Hold 10101".
    uint16_t note(const std::string& what, uint32_t id, uint16_t result) {
        std::lock_guard lock(mutex);
        char text[16];
        std::snprintf(text, sizeof text, " %X", id);
        services.push_back(what + text);
        return result;
    }
    std::mutex mutex;
    std::vector<std::string> services;
};

// Records row events as text lines. Refreshes are only counted.
class TRowLog : public calls::ICallRows {
public:
    void AddRow(calls::TCall& call) override { add("add " + hex(call.Handle())); }
    void RefreshRow(calls::TCall&) override { ++refreshes; }
    void RekeyRow(uint32_t from, uint32_t to) override { add("rekey " + hex(from) + ">" + hex(to)); }
    // The reason is captured as it stands at removal.
    void RemoveRow(calls::TCall& call) override { add("remove " + hex(call.Handle()) + " " + call.Reason()); }
    std::vector<std::string> Lines() {
        std::lock_guard lock(mutex);
        return lines;
    }
    bool Has(const std::string& line) {
        const auto all = Lines();
        return std::find(all.begin(), all.end(), line) != all.end();
    }
    int refreshes = 0;

private:
    // Uppercase hex without leading zeros: 0x101 gives "101".
    static std::string hex(uint32_t v) {
        char text[16];
        std::snprintf(text, sizeof text, "%X", v);
        return text;
    }
    void add(const std::string& line) {
        std::lock_guard lock(mutex);
        lines.push_back(line);
    }
    std::mutex mutex;
    std::vector<std::string> lines;
};

class CallsFixture : public testing::Test {
protected:
    void SetUp() override {
        // Taken here so that TearDown can check every call made during the test was freed.
        baseline = calls::TCall::LiveCalls();
        capi.OnGetTimeStamp = [] { return std::string("T"); };
        // Queued messages wait for the main thread, as under the controller.
        capi.OnMsgHandler = [](TCapiThread*) {};
        driver->SetResponder([this](const Message& put) { return answer(put); });
        capi.OnConnect = [this](uint32_t plci, uint16_t type) {
            // Only type 0x81 hands its PLCI to the list.
            if (type == 0x81)
                list.AssignPLCI(plci);
        };
        capi.OnConnectActive = [this](uint32_t plci, uint16_t) { list.ConnectActive(plci); };
        capi.OnB3Active = [this](uint32_t ncci, uint16_t) { list.B3Active(ncci); };
        capi.OnDisconnectB3 = [this](uint32_t ncci, uint16_t) { list.B3Disconnected(ncci); };
        capi.OnDisconnect = [this](uint32_t plci, const std::string& reason) {
            // DISCONNECT_IND for PLCI 0 is not passed on.
            if (plci != 0)
                list.RemoveCall(plci, reason);
        };
        capi.OnInfo = [this](uint32_t plci, uint16_t type, const std::string& text) {
            list.InfoForCall(plci, type, text);
        };
        capi.SetBlockSize(160); // the controller's speech block size
        // A hook for derived fixtures to adjust the setup before the device opens.
        BeforeOpen();
        ASSERT_TRUE(capi.OpenDevice(scripted::DriverPath()));
    }
    virtual void BeforeOpen() {}
    void TearDown() override {
        capi.CloseDevice();
        list.ClearAll();
        // Clearing the list drops its references, so any remaining live call is still held
        // somewhere else.
        EXPECT_EQ(calls::TCall::LiveCalls(), baseline) << "a call outlived its last release";
    }

    // The driver's answers: CONNECT_CONF with the next PLCI (0x101, 0x201, ...), every other request
    // confirmed; the bytes of each DATA_B3_REQ are copied while its pointer is valid.
    std::vector<Message> answer(const Message& put) {
        // Only requests are answered. Responses and anything else get no reply.
        if (scripted::SubcommandOf(put) != CapiSub::Req)
            return {};
        const auto cmd = scripted::CommandOf(put);
        if (cmd == CapiCmd::Connect) {
            // A nonzero ConnectInfo makes the CONNECT_REQ fail with that info, and no PLCI is
            // handed out.
            if (ConnectInfo != 0)
                return {scripted::Confirmation(put, ConnectInfo)};
            // The counter gives 0x101 on its first use and 0x201 on its second.
            const uint32_t plci = (++plciCounter << 8) | 1;
            return {scripted::MakeMessage(1, CapiCmd::Connect, CapiSub::Conf, scripted::NumberOf(put),
                                          Join({Dword(plci), Word(0)}))};
        }
        // The data pointer is a 64-bit value at offset 22 and the length a word at offset 16. The
        // NCCI at offset 8 is stored with the copy.
        if (cmd == CapiCmd::DataB3 && put.size() >= 30) {
            uint64_t address = 0;
            std::memcpy(&address, put.data() + 22, 8);
            const uint16_t length = WordAt(put, 16);
            std::lock_guard lock(sentLock);
            const auto* bytes = reinterpret_cast<const uint8_t*>(uintptr_t(address));
            sentBlocks.push_back({scripted::DwordAt(put, 8), {bytes, bytes + length}});
        }
        return scripted::ConfirmRequests()(put);
    }

    // Runs the main thread's part: dispatches what the receive thread queued until `done` holds.
    template <typename Predicate> bool DispatchUntil(Predicate done, std::chrono::milliseconds limit = 5s) {
        // Each round waits up to 100 ms for the driver to be read, dispatches what was queued,
        // runs MainThreadWork and then checks the predicate. At least one round always runs, and
        // false comes back only after the limit has passed.
        const auto end = std::chrono::steady_clock::now() + limit;
        for (;;) {
            driver->WaitUntilFetched(100ms);
            capi.ProcessMessages();
            MainThreadWork();
            if (done())
                return true;
            if (std::chrono::steady_clock::now() > end)
                return false;
            std::this_thread::sleep_for(2ms);
        }
    }
    void Dispatch() {
        // A single dispatch round.
        DispatchUntil([] { return true; });
    }
    virtual void MainThreadWork() {}

    void Inject(uint8_t command, const std::vector<uint8_t>& parameters, uint8_t sub = CapiSub::Ind) {
        // Each injected message gets the next message number.
        driver->Inject({scripted::MakeMessage(1, command, sub, ++indication, parameters)});
    }
    void ConnectActive(uint32_t plci) { Inject(CapiCmd::ConnectActive, Join({Dword(plci), {0, 0, 0}})); }
    void B3Active(uint32_t ncci) { Inject(CapiCmd::ConnectB3Active, Join({Dword(ncci), {0}})); }
    void B3Disconnect(uint32_t ncci) { Inject(CapiCmd::DisconnectB3, Join({Dword(ncci), Word(0), {0}})); }
    void Disconnect(uint32_t plci, uint16_t reason = 0x3490) {
        Inject(CapiCmd::Disconnect, Join({Dword(plci), Word(reason)}));
    }

    // Filters every message put so far by command and subcommand.
    std::vector<Message> Puts(uint8_t command, uint8_t sub = CapiSub::Req) {
        std::vector<Message> found;
        for (const auto& m : driver->Puts())
            if (scripted::CommandOf(m) == command && scripted::SubcommandOf(m) == sub)
                found.push_back(m);
        return found;
    }
    struct TSentBlock {
        uint32_t Ncci;
        std::vector<uint8_t> Bytes;
    };
    std::vector<TSentBlock> SentBlocks() {
        std::lock_guard lock(sentLock);
        return sentBlocks;
    }

    // Dials and brings the call up to an active B3 connection; returns the PLCI.
    uint32_t ConnectedCall(const std::string& number) {
        const size_t before = list.Count();
        const size_t b3Before = Puts(CapiCmd::ConnectB3).size();
        EXPECT_TRUE(list.DialCall(number, "100"));
        EXPECT_TRUE(DispatchUntil([&] {
            // The PLCI is recomputed inside the predicate because the counter advances only when
            // the CONNECT_CONF is produced.
            auto c = list.FindCall(uint32_t(plciCounter << 8 | 1));
            return list.Count() > before && c && c->Number() == number;
        }));
        const uint32_t plci = plciCounter << 8 | 1;
        // BringUp waits for a CONNECT_B3_REQ beyond the count taken before dialling.
        BringUp(plci, b3Before);
        return plci;
    }
    // CONNECT_ACTIVE and the B3 connection for a call that has its PLCI.
    void BringUp(uint32_t plci, size_t b3Before) {
        ConnectActive(plci);
        EXPECT_TRUE(DispatchUntil([&] { return Puts(CapiCmd::ConnectB3).size() > b3Before; }));
        // The NCCI is formed as 0x10000 | plci, so PLCI 0x101 gets NCCI 0x10101.
        B3Active(0x10000 | plci);
        EXPECT_TRUE(DispatchUntil([&] {
            auto c = list.FindCall(plci);
            return c && c->HasB3();
        }));
    }
    uint32_t LastPlci() const { return plciCounter << 8 | 1; }

    // Member order matters: each member is built after the one it takes, and they are destroyed in
    // reverse, so the list goes before the call driver and the capi.
    scripted::TScriptedDriver driver{scripted::DriverPath()};
    TCapi20 capi;
    TTestCallDriver calldriver{capi};
    TRowLog rows;
    calls::TCallList list{&calldriver, &rows};
    // Set nonzero to make the next CONNECT_REQs fail with this info.
    uint16_t ConnectInfo = 0;
    int baseline = 0;

private:
    // Advanced once per successful CONNECT_REQ; the last PLCI handed out is derived from it.
    uint32_t plciCounter = 0;
    uint16_t indication = 0;
    std::mutex sentLock;
    std::vector<TSentBlock> sentBlocks;
};

} // namespace callstest
