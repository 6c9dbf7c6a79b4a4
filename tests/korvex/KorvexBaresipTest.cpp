// Calls with baresip through kamailio: speech checked in both directions for each codec, hold and
// retrieve from our side, hold and resume from baresip's side.
#include "Baresip.h"
#include "DriverTest.h"

namespace korvextest {
namespace {

// Supplementary-service function codes. They are sent as the first word of facility parameters
// with selector 3 and matched by WaitSupplementary.
constexpr std::uint16_t SsHold = 2;
constexpr std::uint16_t SsRetrieve = 3;
constexpr std::uint16_t SsTransfer = 6;
constexpr std::uint16_t SsConferenceBegin = 7;
constexpr std::uint16_t SsConferenceEnd = 8;
constexpr std::uint16_t SsDeflect = 13;

// The samples of `samples` after the first `from`, cut to the last `count` of them.
std::vector<std::int16_t> lastOf(const std::vector<std::int16_t>& samples, std::size_t from,
                                 std::size_t count) {
    // Takes the later of `from` and size - count, so the result is at most `count` samples that
    // came after `from`. With 20000 samples, from 15000 and count 8000, it starts at 15000 and
    // gives 5000. The min turns a `from` past the end into an empty result.
    const std::size_t start = std::max(from, samples.size() > count ? samples.size() - count : 0);
    return {samples.begin() + static_cast<long>(std::min(start, samples.size())), samples.end()};
}

class KorvexBaresip : public DriverTest {
protected:
    void SetUp() override {
        DriverTest::SetUp();
        // A kamailio port of 0 skips the test instead of failing it.
        if (!KamailioPort())
            GTEST_SKIP() << "kamailio fixture not running";
    }
    // alice (the driver, with an echo canceller of `echoTailMs`) calls bob (baresip, auto answer); the
    // PLCI once the call is active.
    std::uint32_t CallBob(const std::string& bobCodecs, const std::string& ourCodecs, std::uint16_t rate,
                          int echoTailMs = 0) {
        // bob plays 440 Hz, the tone the tests look for at our side.
        bob = std::make_unique<TBaresip>("baresip", KamailioPort(), "bob", "bobpw", bobCodecs, 440);
        if (!bob->Registered())
            return 0;
        auto p = MakeProfile("alice", "alicepw", KamailioPort());
        p.Codecs = profiles::ParseCodecs(ourCodecs);
        p.EchoTail = echoTailMs;
        Open(p, true, rate);
        // Dialling waits for the state-2 registration report; nullopt means the timeout passed.
        if (!WaitRegistration(2))
            return 0;
        const std::uint32_t plci = Dial("bob");
        // A failed dial or a missing CONNECT_ACTIVE_IND both give 0, so the calling test's
        // ASSERT_NE fails and prints bob's log.
        if (!plci || !client->WaitFor(CapiCmd::ConnectActive, CapiSub::Ind))
            return 0;
        return plci;
    }
    // bob called and answered (the PLCI; 0 when that failed) and carol registered, each with its tone.
    std::uint32_t CallBobWithCarolReady() {
        const std::uint32_t toBob = CallBob("PCMA", "8,0", 8000);
        // carol plays 660 Hz, distinct from bob's 440.
        carol = std::make_unique<TBaresip>("carol", KamailioPort(), "carol", "carolpw", "PCMA", 660);
        return carol->Registered() ? toBob : 0;
    }
    std::optional<TReceived> WaitSupplementary(std::uint32_t plci, std::uint16_t function) {
        return client->WaitFor([=](const TReceived& m) {
            // Only the lower word of the id is compared with `plci`. Passing 0 matches the
            // indications on id 0 that the conference waits for.
            if (m.command != CapiCmd::Facility || m.subcommand != CapiSub::Ind || (m.id & 0xFFFF) != plci)
                return false;
            TCapiMessage r = m.Reader();
            if (r.ReadWord() != 3)
                return false;
            const auto param = r.ReadStruct();
            // The function is the little-endian first word of the parameter struct.
            return param.size() >= 2 && (param[0] | (param[1] << 8)) == function;
        });
    }
    // The SS-info word of a supplementary indication or confirmation parameter.
    static std::uint16_t SsInfo(const TReceived& m, bool confirmation) {
        TCapiMessage r = m.Reader();
        // A confirmation has an info word before the selector, which is skipped first.
        if (confirmation)
            r.ReadWord();
        r.ReadWord();
        const auto param = r.ReadStruct();
        // In the struct, bytes 0-1 are the function and bytes 3-4 the SS-info. A shorter struct
        // gives 0xFFFF, which never equals the 0 the tests expect.
        return param.size() >= 5 ? static_cast<std::uint16_t>(param[3] | (param[4] << 8)) : 0xFFFF;
    }
    std::unique_ptr<TBaresip> bob, carol;
};

struct TCodecCase {
    const char* name;
    const char* bob;
    const char* ours;
};

class KorvexBaresipSpeech : public KorvexBaresip, public ::testing::WithParamInterface<TCodecCase> {};

TEST_P(KorvexBaresipSpeech, ToneHeardInBothDirections) {
    // The program runs at 16000 Hz whatever the codec's own rate.
    const std::uint32_t plci = CallBob(GetParam().bob, GetParam().ours, 16000);
    ASSERT_NE(plci, 0u) << (bob ? bob->Log() : "");
    const std::uint32_t ncci = StartSpeech(plci);
    SendTone(ncci, 1000, 2000);
    const auto heard = client->Speech(ncci);
    ASSERT_GT(heard.size(), 16000u);
    // The last second of what we heard, past the call setup.
    const std::vector<std::int16_t> tail(heard.end() - 16000, heard.end());
    EXPECT_GT(ToneLevel(tail, 440, 16000), 0.15) << "baresip's tone at our side";
    HangUp(plci);
    // Gives baresip time after the hang-up before its recording is read.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    std::uint32_t bobRate = 0;
    const auto bobHeard = bob->Heard(bobRate);
    ASSERT_GT(bobHeard.size(), bobRate) << bob->Log();
    // The middle half of bob's recording leaves out the setup and the end of the call.
    const std::vector<std::int16_t> middle(bobHeard.begin() + bobHeard.size() / 4,
                                           bobHeard.end() - bobHeard.size() / 4);
    EXPECT_GT(ToneLevel(middle, 1000, bobRate), 0.1) << "our tone at baresip";
}

INSTANTIATE_TEST_SUITE_P(Codecs, KorvexBaresipSpeech,
                         ::testing::Values(TCodecCase{"PCMA", "PCMA", "8"}, TCodecCase{"PCMU", "PCMU", "0"},
                                           TCodecCase{"G722", "G722", "9"},
                                           TCodecCase{"Opus", "opus", "107"}),
                         [](const auto& info) { return std::string(info.param.name); });

struct TEchoCase {
    const char* name;
    const char* bob;
    const char* ours;
    std::uint16_t rate;
    int echoTailMs;
};

class KorvexBaresipEcho : public KorvexBaresip, public ::testing::WithParamInterface<TEchoCase> {
protected:
    // The room: every 20 ms the block played last goes back into the microphone at half its level.
    void EchoBack(std::uint32_t ncci, int ms) {
        const std::size_t block = GetParam().rate / 50u;
        std::vector<std::int16_t> samples(block);
        auto next = std::chrono::steady_clock::now();
        for (int sent = 0; sent < ms; sent += 20) {
            const auto heard = client->Speech(ncci);
            // Silence is sent until a whole block has been heard. After that, the last block heard
            // goes out at half level, so the echo is half of what we play.
            for (std::size_t i = 0; i < block; ++i)
                samples[i] =
                    heard.size() < block ? 0 : static_cast<std::int16_t>(heard[heard.size() - block + i] / 2);
            client->SendData(ncci, samples);
            next += std::chrono::milliseconds(20);
            std::this_thread::sleep_until(next);
        }
    }
};

// baresip's tone, played by us and heard again by our microphone, must not go back to baresip when
// the profile cancels echo: for a narrowband codec under a wideband program (cancelled at the codec's
// rate) and a wideband codec under a narrowband program (at the program's); without a canceller it
// does.
TEST_P(KorvexBaresipEcho, TheFarEndsVoiceIsNotSentBackFromTheRoom) {
    const TEchoCase& c = GetParam();
    const std::uint32_t plci = CallBob(c.bob, c.ours, c.rate, c.echoTailMs);
    ASSERT_NE(plci, 0u) << (bob ? bob->Log() : "");
    const std::uint32_t ncci = StartSpeech(plci);
    EchoBack(ncci, 5000);
    const auto heard = client->Speech(ncci);
    ASSERT_GT(heard.size(), c.rate * 1u);
    // Halving what we hear of bob's tone gives the level that went back into the microphone.
    const double echoLevel = ToneLevel({heard.end() - c.rate, heard.end()}, 440, c.rate) / 2;
    ASSERT_GT(echoLevel, 0.05) << "baresip's tone at our side";
    HangUp(plci);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    std::uint32_t bobRate = 0;
    const auto bobHeard = bob->Heard(bobRate);
    ASSERT_GT(bobHeard.size(), 3u * bobRate) << bob->Log();
    // The last two seconds of the call, past the canceller's learning.
    const std::vector<std::int16_t> late(bobHeard.end() - 5 * bobRate / 2, bobHeard.end() - bobRate / 2);
    const double backAtBob = ToneLevel(late, 440, bobRate);
    // With a canceller, less than a quarter of the echo may reach bob. Without one, over half
    // must, which shows that the room path carries it.
    if (c.echoTailMs > 0)
        EXPECT_LT(backAtBob, echoLevel / 4) << "sent back: " << backAtBob << ", the echo: " << echoLevel;
    else
        EXPECT_GT(backAtBob, echoLevel / 2) << "sent back: " << backAtBob << ", the echo: " << echoLevel;
}

INSTANTIATE_TEST_SUITE_P(Rates, KorvexBaresipEcho,
                         ::testing::Values(TEchoCase{"PcmaUnderWideband", "PCMA", "8", 16000, 100},
                                           TEchoCase{"G722UnderNarrowband", "G722", "9", 8000, 100},
                                           TEchoCase{"NoCanceller", "PCMA", "8", 16000, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(KorvexBaresip, HoldAndRetrieve) {
    const std::uint32_t plci = CallBob("PCMA", "8,0", 8000);
    ASSERT_NE(plci, 0u) << (bob ? bob->Log() : "");
    std::uint32_t ncci = StartSpeech(plci);
    SendTone(ncci, 1000, 400);

    // Selector 3 with the hold function and an empty parameter struct.
    client->Facility(plci, 3, {SsHold, 0, 0});
    auto conf = client->WaitFor(CapiCmd::Facility, CapiSub::Conf);
    ASSERT_TRUE(conf);
    EXPECT_EQ(SsInfo(*conf, true), 0);
    // Hold ends the B3 connection, so after retrieve a new one is started and `ncci` is replaced.
    EXPECT_TRUE(client->WaitFor(CapiCmd::DisconnectB3, CapiSub::Ind));
    auto held = WaitSupplementary(plci, SsHold);
    ASSERT_TRUE(held) << bob->Log();
    EXPECT_EQ(SsInfo(*held, false), 0);

    client->Facility(plci, 3, {SsRetrieve, 0, 0});
    auto retrieved = WaitSupplementary(plci, SsRetrieve);
    ASSERT_TRUE(retrieved) << bob->Log();
    EXPECT_EQ(SsInfo(*retrieved, false), 0);
    ncci = StartSpeech(plci);
    // Counted before the tone so that only speech after retrieve is measured.
    const std::size_t before = client->Speech(ncci).size();
    SendTone(ncci, 1000, 1000);
    const auto heard = client->Speech(ncci);
    const std::vector<std::int16_t> after(heard.begin() + static_cast<long>(before), heard.end());
    EXPECT_GT(ToneLevel(after, 440, 8000), 0.15) << "speech flows again after retrieve";
    HangUp(plci);
}

TEST_F(KorvexBaresip, TransferJoinsTheHeldPartyToTheOtherAndEndsBothCalls) {
    const std::uint32_t toBob = CallBobWithCarolReady();
    ASSERT_NE(toBob, 0u) << (bob ? bob->Log() : "") << (carol ? carol->Log() : "");
    client->Facility(toBob, 3, {SsHold, 0, 0});
    ASSERT_TRUE(WaitSupplementary(toBob, SsHold)) << bob->Log();
    const std::uint32_t toCarol = Dial("carol");
    ASSERT_NE(toCarol, 0u);
    // Matched by id, since a plain CONNECT_ACTIVE_IND wait could take the other call's.
    ASSERT_TRUE(client->WaitFor([&](const TReceived& m) {
        return m.command == CapiCmd::ConnectActive && m.subcommand == CapiSub::Ind && m.id == toCarol;
    })) << carol->Log();

    // ECT on the active call, naming the held one.
    client->Facility(
        toCarol, 3,
        {SsTransfer, 0, 4, static_cast<std::uint8_t>(toBob), static_cast<std::uint8_t>(toBob >> 8), 0, 0});
    auto confirmed = client->WaitFor(CapiCmd::Facility, CapiSub::Conf);
    ASSERT_TRUE(confirmed);
    EXPECT_EQ(SsInfo(*confirmed, true), 0);
    auto result = WaitSupplementary(toCarol, SsTransfer);
    ASSERT_TRUE(result) << Trace() << bob->Log() << carol->Log();
    EXPECT_EQ(SsInfo(*result, false), 0) << Trace();
    // A completed transfer ends both calls at our side.
    EXPECT_TRUE(WaitDisconnect(toBob));
    EXPECT_TRUE(WaitDisconnect(toCarol));

    // bob and carol now talk to each other: each heard the other's tone.
    std::this_thread::sleep_for(std::chrono::seconds(2));
    bob->Command("hangup");
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    // bob must have heard carol's 660 Hz, and carol bob's 440 Hz.
    for (auto [peer, tone] : {std::pair{bob.get(), 660.0}, std::pair{carol.get(), 440.0}}) {
        std::uint32_t rate = 0;
        const auto heard = peer->Heard(rate);
        ASSERT_GT(heard.size(), rate / 2) << peer->Log();
        const std::vector<std::int16_t> middle(heard.begin() + heard.size() / 4,
                                               heard.end() - heard.size() / 4);
        EXPECT_GT(ToneLevel(middle, tone, rate), 0.1) << peer->Log();
    }
}

TEST_F(KorvexBaresip, AnsweredCallIsPassedOnByReferral) {
    const std::uint32_t toBob = CallBobWithCarolReady();
    ASSERT_NE(toBob, 0u) << (bob ? bob->Log() : "") << (carol ? carol->Log() : "");
    // Held first, as the program does, then deflected: w presentation; st number; st subaddress.
    client->Facility(toBob, 3, {SsHold, 0, 0});
    ASSERT_TRUE(WaitSupplementary(toBob, SsHold)) << bob->Log();
    client->Facility(toBob, 3, {SsDeflect, 0, 15, 0, 0, 8, 0x01, 0x00, 0x80, 'c', 'a', 'r', 'o', 'l', 0});
    auto result = WaitSupplementary(toBob, SsDeflect);
    ASSERT_TRUE(result) << Trace();
    EXPECT_EQ(SsInfo(*result, false), 0) << Trace();
    EXPECT_TRUE(WaitDisconnect(toBob));

    std::this_thread::sleep_for(std::chrono::seconds(1));
    bob->Command("hangup");
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    std::uint32_t rate = 0;
    const auto heard = carol->Heard(rate);
    ASSERT_GT(heard.size(), rate / 2) << carol->Log();
    // The last half second of carol's recording must carry bob's tone.
    EXPECT_GT(ToneLevel(lastOf(heard, 0, rate / 2), 440, rate), 0.1) << "carol talks to bob now";
}

TEST_F(KorvexBaresip, ConferenceLetsEveryPartyHearTheOthersUntilItEnds) {
    const std::uint32_t toBob = CallBobWithCarolReady();
    ASSERT_NE(toBob, 0u) << (bob ? bob->Log() : "") << (carol ? carol->Log() : "");
    const auto conference = [&](std::uint16_t function) {
        // Conference requests go to id 0 with a 4-byte zeroed parameter, and their result is
        // awaited on id 0. The ASSERT returns only from the lambda.
        client->Facility(0, 3, {static_cast<std::uint8_t>(function), 0, 4, 0, 0, 0, 0});
        auto done = WaitSupplementary(0, function);
        ASSERT_TRUE(done);
        EXPECT_EQ(SsInfo(*done, false), 0);
    };
    // Switched on first: the second call joins without the first being held.
    conference(SsConferenceBegin);
    const std::uint32_t bobNcci = StartSpeech(toBob);
    const std::uint32_t toCarol = Dial("carol");
    ASSERT_NE(toCarol, 0u);
    ASSERT_TRUE(client->WaitFor([&](const TReceived& m) {
        return m.command == CapiCmd::ConnectActive && m.subcommand == CapiSub::Ind && m.id == toCarol;
    })) << carol->Log();
    const std::uint32_t carolNcci = StartSpeech(toCarol);

    std::size_t before = client->Speech(bobNcci).size();
    // The same tone goes to both calls, as the program sends the microphone to every call.
    SendTone({bobNcci, carolNcci}, 1000, 2000);
    auto ours = lastOf(client->Speech(bobNcci), before, 8000);
    EXPECT_GT(ToneLevel(ours, 440, 8000), 0.05) << "bob, on bob's call";
    // During the conference, bob's call carries both remote tones mixed.
    EXPECT_GT(ToneLevel(ours, 660, 8000), 0.05) << "carol, on bob's call";

    conference(SsConferenceEnd);
    before = client->Speech(bobNcci).size();
    SendTone({bobNcci, carolNcci}, 1000, 2000);
    ours = lastOf(client->Speech(bobNcci), before, 8000);
    EXPECT_GT(ToneLevel(ours, 440, 8000), 0.05);
    // After the end, carol's 660 Hz must be nearly gone from bob's call.
    EXPECT_LT(ToneLevel(ours, 660, 8000), 0.01) << "carol is no longer on bob's call";
    HangUp(toBob);
    HangUp(toCarol);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));

    // Each party heard us throughout, the other party only while the conference lasted.
    for (auto [peer, other] : {std::pair{bob.get(), 660.0}, std::pair{carol.get(), 440.0}}) {
        std::uint32_t rate = 0;
        const auto heard = peer->Heard(rate);
        ASSERT_GT(heard.size(), 3 * rate) << peer->Log();
        double loudest = 0;
        // Half-second windows, a quarter second apart, over all but the last second. The loudest
        // level of the other party's tone shows that the conference was heard. The size check
        // above keeps size - rate from underflowing.
        for (std::size_t at = 0; at + rate / 2 <= heard.size() - rate; at += rate / 4)
            loudest = std::max(loudest, ToneLevel({heard.begin() + static_cast<long>(at),
                                                   heard.begin() + static_cast<long>(at + rate / 2)},
                                                  other, rate));
        EXPECT_GT(loudest, 0.05) << "the other party during the conference";
        // The last half second must carry our 1000 Hz tone but not the other party's.
        const auto tail = lastOf(heard, 0, rate / 2);
        EXPECT_GT(ToneLevel(tail, 1000, rate), 0.05) << "us after it";
        EXPECT_LT(ToneLevel(tail, other, rate), 0.01) << "but not the other party";
    }
}

TEST_F(KorvexBaresip, RemoteHoldAndResumeNotified) {
    const std::uint32_t plci = CallBob("PCMA", "8,0", 8000);
    ASSERT_NE(plci, 0u) << (bob ? bob->Log() : "");
    StartSpeech(plci);
    bob->Command("hold");
    // The remote hold is expected as a supplementary indication with function 0x8000, and the
    // resume with 0x8001.
    EXPECT_TRUE(WaitSupplementary(plci, 0x8000)) << Trace();
    bob->Command("resume");
    EXPECT_TRUE(WaitSupplementary(plci, 0x8001)) << bob->Log();
    HangUp(plci);
}

} // namespace
} // namespace korvextest
