// The speech path against the scripted driver: data handles and the FIFO (flow control), received
// blocks through OnData, silence and overrun requests, the in-band DTMF tone and the sample coding.
#include "CapiMessagesFixture.h"

#include <cmath>
#include <cstring>

namespace {

using scripted::MakeMessage;
using scripted::Message;

// The data connection id used throughout. The PLCI-sized 0x0101 is what SendData refuses with 1
// and what RequestSpeechData answers with silence.
constexpr uint32_t ncci = 0x10101;

class Speech : public CapiMessages {
protected:
    void SetUp() override {
        CapiMessages::SetUp();
        // Copies each received block, with its id, out of the callback's buffer while holding
        // dataLock.
        capi.OnData = [this](uint32_t id, const void* data, uint16_t size) {
            std::lock_guard lock(dataLock);
            blocks.emplace_back(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
            ids.push_back(id);
        };
    }
    // Without confirmations from the driver; the B3 connection is up.
    void OpenActive() {
        ASSERT_TRUE(OpenWith(nullptr));
        Deliver(CapiCmd::ConnectB3Active, CapiSub::Ind, 1, Params().dw(ncci).st(Bytes{}));
        // Drops the puts made while opening, so later reads see only the traffic each test makes.
        NewPuts();
    }
    std::vector<Message> DataRequests() { return Of(NewPuts(), CapiCmd::DataB3, CapiSub::Req); }
    // DATA_B3_REQ offsets: ncci at 8, a 32-bit data field at 12 left zero, length at 16, handle at
    // 18 and flags at 20. The block the driver copied starts at 30.
    static uint16_t HandleOf(const Message& m) { return WordAt(m, 18); }
    // The copy of the block the driver took during the put.
    static Bytes DataOf(const Message& m) { return Bytes(m.begin() + 30, m.end()); }
    void ConfirmHandle(uint16_t handle) {
        // Uses message number 9 and info 0; the handle is what frees a slot for the next block.
        Deliver(CapiCmd::DataB3, CapiSub::Conf, 9, Params().dw(ncci).w(handle).w(0));
    }

    std::mutex dataLock;
    std::vector<Bytes> blocks;
    std::vector<uint32_t> ids;
};

TEST_F(Speech, RequestLayoutIn64BitForm) {
    OpenActive();
    const Bytes block(160, 0x11);
    EXPECT_EQ(capi.SendData(ncci, block.data(), 160), 0);
    const auto puts = DataRequests();
    ASSERT_EQ(puts.size(), 1u);
    // 30 bytes of message come before the 160 bytes of the copied block.
    EXPECT_EQ(puts[0].size(), 30u + 160u);
    EXPECT_EQ(scripted::DwordAt(puts[0], 8), ncci);
    EXPECT_EQ(scripted::DwordAt(puts[0], 12), 0u);
    EXPECT_EQ(WordAt(puts[0], 16), 160);
    EXPECT_EQ(HandleOf(puts[0]), 0);
    EXPECT_EQ(WordAt(puts[0], 20), 0);
    EXPECT_EQ(DataOf(puts[0]), block);
    // An id of PLCI size is refused, and nothing is put.
    EXPECT_EQ(capi.SendData(0x0101, block.data(), 160), 1);
    EXPECT_TRUE(DataRequests().empty());
}

TEST_F(Speech, HandlesExhaustedBlocksWaitInTheFifoUntilAConfirmation) {
    OpenActive();
    Bytes block(160);
    for (uint8_t i = 0; i < 7; ++i) {
        std::fill(block.begin(), block.end(), i);
        EXPECT_EQ(capi.SendData(ncci, block.data(), 160), 0);
    }
    auto puts = DataRequests();
    ASSERT_EQ(puts.size(), 7u);
    for (uint16_t i = 0; i < 7; ++i)
        EXPECT_EQ(HandleOf(puts[i]), i);
    std::fill(block.begin(), block.end(), 7);
    // With all seven handles, 0 to 6, in use, the eighth block is kept back and SendData returns
    // 1.
    EXPECT_EQ(capi.SendData(ncci, block.data(), 160), 1); // waits
    EXPECT_TRUE(DataRequests().empty());
    // A handle above 6 frees nothing.
    ConfirmHandle(7);
    EXPECT_TRUE(DataRequests().empty());
    ConfirmHandle(0);
    // The confirmed handle 0 goes straight to the waiting block, the one filled with 7.
    puts = DataRequests();
    ASSERT_EQ(puts.size(), 1u);
    EXPECT_EQ(HandleOf(puts[0]), 0);
    EXPECT_EQ(DataOf(puts[0]), block);
}

TEST_F(Speech, AHandleNeverConfirmedIsReusedAfterAFullRound) {
    OpenActive();
    const Bytes block(160, 1);
    for (int i = 0; i < 7; ++i)
        capi.SendData(ncci, block.data(), 160);
    // Leaves only handle 0 unconfirmed.
    for (uint16_t h = 1; h < 7; ++h)
        ConfirmHandle(h);
    DataRequests();
    // Handle 0, the only busy one, is taken again at once; the round then goes on.
    std::vector<uint16_t> handles;
    // Each block is confirmed before the next is sent, so only one is outstanding at a time and
    // the handles show the order in which they are handed out.
    for (int i = 0; i < 7; ++i) {
        capi.SendData(ncci, block.data(), 160);
        const auto puts = DataRequests();
        ASSERT_EQ(puts.size(), 1u);
        handles.push_back(HandleOf(puts[0]));
        ConfirmHandle(handles.back());
    }
    EXPECT_EQ(handles, (std::vector<uint16_t>{0, 1, 2, 3, 4, 5, 6}));
}

TEST_F(Speech, FullFifoDropsTheBlock) {
    OpenActive();
    // Received blocks of 2000 bytes set the outgoing block length too.
    Bytes incoming(2000);
    Deliver(CapiCmd::DataB3, CapiSub::Ind, 2,
            Params().dw(ncci).dw(0).w(2000).w(0).w(0).qw(reinterpret_cast<uintptr_t>(incoming.data())));
    const Bytes block(2000, 3);
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(capi.SendData(ncci, block.data(), 2000), 0);
    DataRequests();
    // 16384 bytes hold eight more blocks; the ninth is dropped.
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(capi.SendData(ncci, block.data(), 2000), 1);
    // 8 × 2000 = 16000 fits the 16384 bytes, but a ninth block would need 18000. So eight blocks
    // wait and one is lost, and every call returns 1 whether the block was queued or dropped.
    size_t sent = 0;
    for (uint16_t handle = 0; handle < 7; ++handle) {
        ConfirmHandle(handle);
        // Each confirmation frees one handle and lets one waiting block go out.
        sent += DataRequests().size();
    }
    EXPECT_EQ(sent, 7u);
    // Three more confirmations find only one block left, so the total stops at 8.
    for (uint16_t handle = 0; handle < 3; ++handle) {
        ConfirmHandle(handle);
        sent += DataRequests().size();
    }
    EXPECT_EQ(sent, 8u);
}

TEST_F(Speech, ReceivedBlocksReachOnDataUnchangedThenTheResponse) {
    OpenActive();
    capi.SetBlockSize(160);
    Bytes data(320);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<uint8_t>(i);
    Deliver(CapiCmd::DataB3, CapiSub::Ind, 33,
            Params().dw(ncci).dw(0).w(320).w(5).w(0).qw(reinterpret_cast<uintptr_t>(data.data())));
    // The indication carries handle 5, message number 33, and a 64-bit pointer to the test's own
    // buffer.
    ASSERT_EQ(blocks.size(), 1u);
    // Companded speech is cut to the block size.
    EXPECT_EQ(blocks[0], Bytes(data.begin(), data.begin() + 160));
    // The block length follows the 320 bytes received, even though OnData got only 160.
    EXPECT_EQ(capi.CurrentBlockLength(), 320u);
    const auto responses = Of(NewPuts(), CapiCmd::DataB3, CapiSub::Resp);
    ASSERT_EQ(responses.size(), 1u);
    // The 8-byte header, the ncci and the handle word make 14 bytes, with handle 5 echoed at
    // offset 12.
    EXPECT_EQ(responses[0].size(), 14u);
    EXPECT_EQ(scripted::NumberOf(responses[0]), 33);
    EXPECT_EQ(WordAt(responses[0], 12), 5);
    // A short message carries no data: no OnData, still answered.
    Deliver(CapiCmd::DataB3, CapiSub::Ind, 34, Params().dw(ncci).dw(0).w(320).w(6).w(0));
    EXPECT_EQ(blocks.size(), 1u);
    EXPECT_EQ(Of(NewPuts(), CapiCmd::DataB3, CapiSub::Resp).size(), 1u);
}

TEST_F(Speech, SilenceOnRequestWithoutTheSipStack) {
    // With this manufacturer name no MANUFACTURER_REQ is made, and the silence is produced
    // locally.
    driver->SetManufacturer("Scripted CAPI");
    ASSERT_TRUE(OpenWith(nullptr));
    capi.SetBlockSize(160);
    EXPECT_EQ(capi.RequestSpeechData(ncci), 0);
    // ReportOverrun returns 1 here and adds no block.
    EXPECT_EQ(capi.ReportOverrun(ncci), 1);
    ASSERT_EQ(blocks.size(), 1u);
    // One block of the block size, each byte being the coded zero sample.
    EXPECT_EQ(blocks[0], Bytes(160, TCapi20::EncodeSample(0)));
    EXPECT_TRUE(Of(NewPuts(), CapiCmd::Manufacturer, CapiSub::Req).empty());
    capi.OnData = nullptr;
    // With OnData cleared, the request returns 1.
    EXPECT_EQ(capi.RequestSpeechData(ncci), 1);
}

TEST_F(Speech, SipStackIsAskedForSpeechAndToldOfOverruns) {
    ASSERT_TRUE(OpenWith(nullptr));
    EXPECT_EQ(capi.RequestSpeechData(ncci), 0);
    EXPECT_EQ(capi.ReportOverrun(ncci), 0);
    EXPECT_EQ(capi.RequestSpeechData(0x0101), 0); // a PLCI below 4095: silence here
    const auto puts = Of(NewPuts(), CapiCmd::Manufacturer, CapiSub::Req);
    ASSERT_EQ(puts.size(), 2u);
    // Each MANUFACTURER_REQ carries the ncci, then korv(30) for the speech request or korv(31) for
    // the overrun.
    EXPECT_EQ(Bytes(puts[0].begin() + 8, puts[0].end()), Params().dw(ncci).korv(30).operator const Bytes&());
    EXPECT_EQ(Bytes(puts[1].begin() + 8, puts[1].end()), Params().dw(ncci).korv(31).operator const Bytes&());
    EXPECT_EQ(blocks.size(), 1u);
}

TEST_F(Speech, DtmfToneReplacesAndGapDropsBlocks) {
    OpenActive();
    // 240 is the block size after opening when nothing else sets it.
    ASSERT_EQ(capi.BlockSize(), 240u);
    const Bytes block(240, 0x7E);
    const auto sendMany = [&](int count) {
        for (int i = 0; i < count; ++i) {
            capi.SendData(ncci, block.data(), 240);
            // Confirms each block at once, reading the handle from driver->Puts without consuming
            // it. Handles never run out, and DataRequests still returns every block sent.
            ConfirmHandle(
                static_cast<uint16_t>(HandleOf(Of(driver->Puts(), CapiCmd::DataB3, CapiSub::Req).back())));
        }
        return DataRequests();
    };
    capi.GenerateDTMF(ncci, u'5', true);
    EXPECT_TRUE(Logged("Generate DTMF: 5"));
    auto puts = sendMany(5);
    ASSERT_EQ(puts.size(), 5u);
    // The tone replaces the data of the first four blocks; the fifth goes out as sent.
    for (int i = 0; i < 4; ++i)
        EXPECT_NE(DataOf(puts[static_cast<size_t>(i)]), block) << i;
    EXPECT_EQ(DataOf(puts[4]), block);
    // The tone: 770 + 1336 Hz at amplitude 2048 each, coded.
    Bytes expected(240);
    // Sample n is taken at 8000 Hz. For n = 0 both sines are 0, so the first byte is the coded 0.
    for (int n = 0; n < 240; ++n)
        expected[static_cast<size_t>(n)] = TCapi20::EncodeSample(
            static_cast<int32_t>(std::round(2048 * std::sin(2 * M_PI * 770 * n / 8000.0)) +
                                 std::round(2048 * std::sin(2 * M_PI * 1336 * n / 8000.0))));
    EXPECT_EQ(DataOf(puts[0]), expected);

    // Switching the tone off leaves a gap that drops the next six blocks, while each SendData
    // still returns 0.
    capi.GenerateDTMF(ncci, u'5', false);
    std::vector<Message> sent;
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(capi.SendData(ncci, block.data(), 240), 0);
    EXPECT_EQ(DataRequests().size(), 1u); // six dropped, the seventh sent
}

TEST_F(Speech, SampleCoding) {
    // Samples beyond ±32635 code the same as the limits.
    EXPECT_EQ(TCapi20::EncodeSample(-40000), TCapi20::EncodeSample(-32635));
    EXPECT_EQ(TCapi20::EncodeSample(40000), TCapi20::EncodeSample(32635));
    EXPECT_NE(TCapi20::EncodeSample(32635), TCapi20::EncodeSample(-32635));
    // The two tables are inverse: every code decodes to a sample that codes back to it (the negative
    // zero code aside, whose sample is the positive zero).
    std::array<uint8_t, 256> codes{};
    std::array<int16_t, 256> samples{};
    std::array<uint8_t, 256> again{};
    for (int i = 0; i < 256; ++i)
        codes[static_cast<size_t>(i)] = static_cast<uint8_t>(i);
    TCapi20::DecodeSamples(codes.data(), samples.data(), 256);
    TCapi20::EncodeSamples(samples.data(), again.data(), 256);
    int mismatches = 0;
    // A mismatch counts only if the decoded sample is nonzero, which leaves out the negative zero
    // code.
    for (int i = 0; i < 256; ++i)
        mismatches += codes[static_cast<size_t>(i)] != again[static_cast<size_t>(i)] &&
                      samples[static_cast<size_t>(i)] != 0;
    EXPECT_EQ(mismatches, 0);
    // Coding keeps the sign and roughly the value.
    for (int16_t s : {int16_t{1000}, int16_t{-1000}, int16_t{30000}, int16_t{-5}}) {
        int16_t back = 0;
        const uint8_t code = TCapi20::EncodeSample(s);
        TCapi20::DecodeSamples(&code, &back, 1);
        // The tolerance is |s|/16 + 8: 70 for ±1000, 1883 for 30000 and 8 for -5.
        EXPECT_NEAR(back, s, std::abs(s) / 16 + 8) << s;
    }
}

} // namespace
