// The phone core against the scripted CAPI driver: which driver library the device opening takes and the
// mode it reports, the start-up requests in their order, re-opening, the hand-over of driver messages to
// the main thread, close-all, incoming calls refused or rung, auto answer, driver errors, and the
// connect and hang-up commands, recording the current call.
#include "PhoneFixture.h"

#include "CallLog.h"
#include "DeviceChoice.h"
#include "IniFile.h"
#include "PhoneBook.h"
#include "ProfileFile.h"
#include "TFCapi20.h"
#include "WaveFileStream.h"
#include "WebContacts.h"

#include <array>
#include <fstream>

using namespace phonetest;

// Each case places some driver libraries in a fresh resources folder, opens the device and checks
// three things: the result of OpenDevice, the two status notices, and how often the driver's
// register call ran. The result is expected true exactly when the status lacks "error opening
// device". For example, the fourth case places libkorvex.so but makes registering fail, so the
// register call counts 1 and the open fails. The fifth case places nothing and uses no override,
// so no library is found and register never runs.
TEST_F(PhoneTest, DriverLibraryCandidatesAndTheModeTheyGive) {
    struct Case {
        std::vector<const char*> placed;
        bool registers;
        bool developerBuild;
        const char* status;
        int registrations;
        // Empty by default. The last case sets it, and the status is then "error opening device: "
        // followed by this text.
        const char* fatal = ""; // the driver's own words for its failure
    };
    const Case cases[] = {
        {{"libkorvex.so", "libcapi2032.so"}, true, false, "SIP mode active", 1}, // the SIP driver first
        {{"libcapi2032.so"}, true, false, "CAPI mode active", 1},
        {{}, true, true, "SIP mode active", 1}, // a developer's build by its absolute path
        {{"libkorvex.so"}, false, false, "error opening device", 1}, // the adapter is missing
        {{}, true, false, "error opening device", 0},
        {{"libkorvex.so"},
         false,
         false,
         "error opening device: cannot listen on SIP port 5060: Address already in use",
         1,
         "cannot listen on SIP port 5060: Address already in use"},
    };
    // Each case rebuilds the fixture, so it gets a new temporary resources folder and no phone.
    // The scripted driver is a fixture member that SetUp does not recreate, so it is reset here.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status + std::string(c.developerBuild ? " (developer build)" : ""));
        TearDown();
        SetUp();
        driver->Reset();
        // Set again after the reset, so every case starts with requests confirmed.
        driver->SetResponder(scripted::ConfirmRequests());
        for (const char* name : c.placed)
            PlaceDriverAs(name);
        // 0x1008 is handed to SetRegisterResult as given, to make the register call refuse.
        if (!c.registers)
            driver->SetRegisterResult(0x1008, 0);
        driver->SetFatalText(c.fatal);
        recorder.Statuses.clear();
        // A developer build passes the scripted driver's absolute path as the override, so nothing
        // needs to be placed.
        EXPECT_EQ(Phone(c.developerBuild ? scripted::DriverPath() : "").OpenDevice(),
                  std::string(c.status).find("error opening device") == std::string::npos);
        EXPECT_EQ(recorder.Statuses, (std::vector<std::string>{"opening device...", c.status}));
        EXPECT_EQ(driver->Calls(scripted::Call::Register), c.registrations);
        // The same start-up over both, but "KORV" requests (the sample rate) only to the SIP driver.
        std::vector<uint8_t> commands;
        for (const scripted::Message& put : driver->Puts())
            commands.push_back(scripted::CommandOf(put));
        // Only successful opens compare commands. With debug off and one controller the SIP
        // start-up is LISTEN (0x05), the KORV sample-rate request (0xFF) and FACILITY (0x80). The
        // CAPI one lacks the 0xFF request.
        if (c.registrations && std::string(c.status).find("mode active") != std::string::npos) {
            const std::vector<uint8_t> sip{0x05, 0xFF, 0x80}, isdn{0x05, 0x80};
            EXPECT_EQ(commands, std::string(c.status) == "CAPI mode active" ? isdn : sip);
        }
    }
    // A relative override is not taken as it stands: the first candidate is still libkorvex.so in
    // the resources folder.
    EXPECT_EQ(phone::DriverCandidates("/res/", "relative/libkorvex.so").front(), "/res/libkorvex.so");
    // With no override the last candidate tried is the CAPI library in the resources folder.
    EXPECT_EQ(phone::DriverCandidates("/res/", "").back(), "/res/libcapi2032.so");
}

// The failed open leaves nothing to release. The second successful open releases the first, so
// Release counts 1 while register ran three times.
TEST_F(PhoneTest, OpeningAgainClosesFirstAndRegistersAnewAfterAFailure) {
    PlaceDriverAs("libkorvex.so");
    driver->SetRegisterResult(0x1008, 0);
    auto& phone = Phone();
    EXPECT_FALSE(phone.OpenDevice());
    driver->SetRegisterResult(0, 1);
    EXPECT_TRUE(phone.OpenDevice());
    EXPECT_TRUE(phone.OpenDevice());
    EXPECT_EQ(recorder.Statuses.back(), "SIP mode active");
    EXPECT_EQ(driver->Calls(scripted::Call::Release), 1);
    EXPECT_EQ(driver->Calls(scripted::Call::Register), 3); // the refused one counts
}

// Debug on adds a trace request, and the 32000 rate makes the KORV rate request carry a
// non-default value.
TEST_F(PhoneTest, StartUpRequestsFollowTheOpeningInOrder) {
    settings.DebugEnabled = true;
    settings.SampleRate = 32000;
    PlaceDriverAs("libkorvex.so");
    driver->SetManufacturer("KORVEX SIP");
    // Byte 0 of profile 0 is set to 2, and the expectation below has LISTEN_REQ sent on
    // controllers 1 and 2.
    std::array<uint8_t, 64> twoControllers{};
    twoControllers[0] = 2;
    driver->SetProfile(0, twoControllers);
    std::array<uint8_t, 64> supplementaryServices{};
    supplementaryServices[4] = 0x10;
    driver->SetProfile(1, supplementaryServices);
    ASSERT_TRUE(Phone().OpenDevice());

    // LISTEN_REQ: controller, info mask, CIP mask. Manufacturer: controller, "KORV", function, data.
    // FACILITY_REQ: controller, selector, parameter.
    struct Seen {
        // The CAPI command byte of the request that was put.
        uint8_t Command;
        // The dword at offset 8, after the 8-byte message header, holding the controller.
        uint32_t Controller;
        // For LISTEN, only the 8 bytes of the info and CIP masks. For the other commands, every
        // byte after the controller.
        std::vector<uint8_t> Rest;
        bool operator==(const Seen&) const = default;
    };
    std::vector<Seen> seen;
    // Only LISTEN, MANUFACTURER and FACILITY requests are kept; other puts are skipped so that the
    // order check covers these alone.
    for (const auto& put : driver->Puts()) {
        const uint8_t command = scripted::CommandOf(put);
        if (command == 0x05)
            seen.push_back({command, scripted::DwordAt(put, 8), {put.begin() + 12, put.begin() + 20}});
        else if (command == 0xFF || command == 0x80)
            seen.push_back({command, scripted::DwordAt(put, 8), {put.begin() + 12, put.end()}});
    }
    // Cause, display, user-user, progression, early B3; telephony.
    const std::vector<uint8_t> listen = {0x1D, 0x02, 0, 0, 0x12, 0x00, 0x01, 0x00};
    const std::vector<uint8_t> traceOn = {'K', 'O', 'R', 'V', 0, 1};
    // The bytes 0x00, 0x7D read little-endian give 0x7D00, which is 32000, the rate set above.
    const std::vector<uint8_t> rate32k = {'K', 'O', 'R', 'V', 5, 3, 0x00, 0x7D, 0};
    // Supplementary services, function 0 (get supported services) with no data.
    const std::vector<uint8_t> supportedServices = {3, 0, 3, 0, 0, 0};
    // Trace goes on before the listens, the rate follows them, and the supplementary-services
    // query comes last.
    EXPECT_EQ(seen, (std::vector<Seen>{{0xFF, 1, traceOn},
                                       {0x05, 1, listen},
                                       {0x05, 2, listen},
                                       {0xFF, 1, rate32k},
                                       {0x80, 1, supportedServices}}));
}

// The posted notices are handed to the phone by the fixture's HandNoticesUntil. Until then,
// nothing the receive thread queued is dispatched.
TEST_F(PhoneTest, DriverMessagesReachTheMainThreadAndCloseAllHangsUpAndDropsEveryCall) {
    PlaceDriverAs("libkorvex.so");
    auto& phone = Phone();
    phone.CreateCalls();
    ASSERT_TRUE(phone.OpenDevice());
    // A driver message queued on the receive thread is dispatched once its notice is handed over.
    std::vector<uint32_t> offered;
    // Replaces the phone's connect handler, so only the PLCI of the dispatched CONNECT_IND is
    // recorded.
    phone.Capi().OnConnect = [&](uint32_t plci, uint16_t) { offered.push_back(plci); };
    // A CONNECT_IND (0x02/0x82) with message number 7. Its first parameter bytes 01 01 00 00, read
    // little-endian, give the PLCI 0x101 expected below.
    driver->Inject({scripted::MakeMessage(
        1, 0x02, 0x82, 7, {0x01, 0x01, 0, 0, 16, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0})});
    ASSERT_TRUE(HandNoticesUntil([&] { return !offered.empty(); }));
    EXPECT_EQ(offered, (std::vector<uint32_t>{0x101}));

    // Added straight to the call list, without driver indications, so that CloseAll has two
    // ringing calls to clear.
    phone.CallList()->AddIncoming(0x101, "200", 7, "");
    phone.CallList()->AddIncoming(0x201, "300", 8, "");
    EXPECT_EQ(phone.ShownCalls(), (std::vector<uint32_t>{0x101, 0x201}));
    const size_t putsBefore = driver->Puts().size();
    phone.CloseAll();

    // Ringing calls are hung up by declining them: CONNECT_RESP with reject 3.
    std::vector<std::pair<uint32_t, uint8_t>> declined;
    const auto puts = driver->Puts();
    for (size_t i = putsBefore; i < puts.size(); ++i)
        if (scripted::CommandOf(puts[i]) == 0x02 && scripted::SubcommandOf(puts[i]) == 0x83)
            declined.emplace_back(scripted::DwordAt(puts[i], 8), puts[i][12]);
    // Byte 12 is the low byte of the reject word that follows the PLCI; both calls are refused
    // with 3, in the order they were listed.
    EXPECT_EQ(declined, (std::vector<std::pair<uint32_t, uint8_t>>{{0x101, 3}, {0x201, 3}}));
    EXPECT_EQ(recorder.Dropped, (std::vector<uint32_t>{0x101, 0x201}));
    EXPECT_TRUE(phone.ShownCalls().empty());
    EXPECT_EQ(phone.CallList()->Count(), 0u);
    // CloseAll also releases the driver, once.
    EXPECT_EQ(driver->Calls(scripted::Call::Release), 1);
}

// Each refusal must answer CONNECT_IND with a non-zero reject, send no ALERT_REQ and record its
// reason in the removed call.
TEST_F(PhoneCallsTest, RefusedCallsAreDeclinedWithTheirReasonAndNeverRing) {
    // Do not disturb.
    phone->SetDoNotDisturb(true);
    // Refused while DND is on, with reason "DND".
    Offer(0x101, "555");
    phone->SetDoNotDisturb(false);

    // Call waiting off: the second call goes, the first keeps ringing.
    Offer(0x201, "201");
    phone->SetCallWaitingOff(true);
    // 0x201 is still ringing, so with call waiting off this second call is declined with "Call
    // Waiting". 0x201 gets no CONNECT_RESP at all.
    Offer(0x301, "301");
    EXPECT_EQ(phone->ShownCalls(), std::vector<uint32_t>{0x201});
    EXPECT_TRUE(Responses(0x201).empty());
    phone->SetCallWaitingOff(false);
    // The call that rang is cleared by the far end, and the driver's default cause becomes its
    // reason.
    Indicate(scripted::DisconnectIndication(++lastNumber, 0x201));

    // A call from the number being dialled right now.
    ASSERT_TRUE(phone->CallList()->DialCall("777", "100"));
    // The number is the same as the call being dialled, so the call is refused, and the recorded
    // reason is "DND".
    Offer(0x401, "777");

    EXPECT_EQ(
        recorder.Removed,
        (std::vector<std::pair<uint32_t, std::string>>{
            {0x101, "DND"}, {0x301, "Call Waiting"}, {0x201, "16:Normal call clearing"}, {0x401, "DND"}}));
    for (uint32_t plci : {0x101u, 0x301u, 0x401u}) {
        SCOPED_TRACE(plci);
        EXPECT_EQ(Alerted(plci), 0u);
        ASSERT_EQ(Responses(plci).size(), 1u);
        EXPECT_NE(Responses(plci)[0], 0);
    }
    // Only the one accepted-for-ringing call reached the front end's ringing notice.
    EXPECT_EQ(recorder.Ringing, std::vector<uint32_t>{0x201});
}

TEST_F(PhoneCallsTest, IncomingCallWhoseMessageNumberLooksLikeAConfirmationStillRings) {
    // 0x81 is used as the CONNECT_IND's message number. The call must still be treated as an
    // incoming offer and alerted once.
    Offer(0x101, "555", 0x81); // the notify type of a confirmed dial
    EXPECT_EQ(phone->ShownCalls(), std::vector<uint32_t>{0x101});
    EXPECT_EQ(Alerted(0x101), 1u);
    EXPECT_EQ(recorder.Ringing, std::vector<uint32_t>{0x101});
}

// With a zero timeout the offer is answered inside its own dispatch: reject 0 and no ALERT_REQ.
TEST_F(PhoneCallsTest, AutoAnswerWithoutTimeOutAcceptsWithoutRinging) {
    settings.AutoAnswerTimeout = 0;
    phone->SetAutoAnswer(true);
    Offer(0x101, "555");
    EXPECT_EQ(Responses(0x101), std::vector<int>{0});
    EXPECT_EQ(Alerted(0x101), 0u);
    EXPECT_TRUE(recorder.Ringing.empty());
    EXPECT_TRUE(phone->IsAnswered(0x101));
}

TEST_F(PhoneCallsTest, ThirdDriverErrorClosesEverythingUnlessASpeechPathCameInBetween) {
    Offer(0x101, "555");
    // One driver error: GetMessage is made to fail with 0x1108. A message to the unknown PLCI
    // 0x999 is then injected only so that the receive thread calls GetMessage again. The helper
    // waits until the front end has heard of the error.
    auto fail = [&] {
        const size_t before = recorder.Errors.size();
        driver->FailCall(scripted::Call::GetMessage, 0x1108);
        driver->Inject({scripted::ConnectActiveIndication(++lastNumber, 0x999)}); // wakes the receive thread
        ASSERT_TRUE(HandNoticesUntil([&] { return recorder.Errors.size() > before; }));
    };
    fail();
    fail();
    // A working speech path ends the run of errors.
    ASSERT_TRUE(phone->AcceptCall(0x101, 1, {}));
    Indicate(scripted::ConnectActiveIndication(++lastNumber, 0x101));
    Indicate(scripted::ConnectB3ActiveIndication(++lastNumber, 0x10101));
    fail();
    fail();
    // Two errors after the speech path keep the call and the driver.
    EXPECT_EQ(phone->ShownCalls().size(), 1u);
    EXPECT_EQ(driver->Calls(scripted::Call::Release), 0);
    // The third error in a row closes everything: every shown call goes and the driver is released
    // once.
    fail();
    EXPECT_EQ(recorder.Errors, (std::vector<int>{1, 2, 1, 2, 3}));
    EXPECT_TRUE(phone->ShownCalls().empty());
    EXPECT_EQ(driver->Calls(scripted::Call::Release), 1);
}

TEST_F(PhoneCallsTest, ConnectAnswersTheRingingCallElseDialsWithTheOwnNumber) {
    // Dialling: the profile's phone number, else its user name, else the program's base name.
    struct Case {
        const char* phoneNumber;
        const char* userName;
        const char* own;
    };
    // The profile file is rewritten for each case without reopening the phone, so OwnNumber reads
    // it afresh every time. A phone number of a single blank counts as none.
    for (const Case& c :
         {Case{"0301234", "alice", "0301234"}, Case{" ", "alice", "alice"}, Case{"", "", "callwright"}}) {
        SCOPED_TRACE(c.own);
        platform::IniFile profiles;
        profiles.WriteString("Profile", "Profile", "Home");
        profiles.WriteString("Home", "PhoneNumber", c.phoneNumber);
        profiles.WriteString("Home", "UserName", c.userName);
        ASSERT_TRUE(profiles.SaveAs(resources + "korvex.ini"));
        EXPECT_EQ(phone->OwnNumber(), c.own);
    }
    const size_t before = driver->Puts().size();
    // Dialling returns 0. The CONNECT_REQ holds the number and the own number from the last case,
    // the program base name "callwright".
    EXPECT_EQ(phone->Connect("200"), 0u);
    const auto puts = driver->Puts();
    ASSERT_GT(puts.size(), before);
    const std::string request(puts.back().begin(), puts.back().end());
    EXPECT_EQ(scripted::CommandOf(puts.back()), 0x02);
    EXPECT_NE(request.find("200"), std::string::npos);
    EXPECT_NE(request.find("callwright"), std::string::npos);
    // With a call listed an empty connect dials nothing; hang-up clears the current call.
    EXPECT_EQ(phone->Connect(""), 0u);
    EXPECT_EQ(driver->Puts().size(), puts.size());

    // A ringing current call is answered, not dialled over.
    Offer(0x201, "555");
    phone->CallList()->SelectCall(0x201);
    // The selected call is ringing, so Connect answers it with reject 0 and returns its PLCI; the
    // number is ignored.
    EXPECT_EQ(phone->Connect("300"), 0x201u);
    EXPECT_EQ(Responses(0x201), std::vector<int>{0});
    // Hangup returns the handle of the call it cleared. After CloseAll no call remains, and it
    // returns 0.
    EXPECT_EQ(phone->Hangup(), 0x201u);
    phone->CloseAll();
    EXPECT_EQ(phone->Hangup(), 0u);
}

TEST_F(PhoneCallsTest, TicksRepeatTheRingAndAnswerOnceTheTimeOutHasPassed) {
    const auto offered = std::chrono::steady_clock::now();
    Offer(0x101, "555");
    ASSERT_EQ(recorder.Ringing.size(), 1u);
    // Five ticks after the offer the ring is repeated to the front end: a second ringing notice,
    // but no second ALERT_REQ, as the check at the end shows.
    for (int tick = 1; tick <= 5; ++tick)
        phone->Tick();
    EXPECT_EQ(recorder.Ringing.size(), 2u) << "the fifth tick rings again";

    // Read live from the settings: auto answer now accepts once a second has passed since the
    // offer. Ticks drive it, so the loop keeps ticking until a CONNECT_RESP appears, with 20
    // seconds as the bound.
    settings.AutoAnswerTimeout = 1;
    phone->SetAutoAnswer(true);
    const auto limit = offered + std::chrono::seconds(20);
    while (Responses(0x101).empty() && std::chrono::steady_clock::now() < limit) {
        phone->Tick();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_EQ(Responses(0x101), std::vector<int>{0});
    EXPECT_GE(std::chrono::steady_clock::now() - offered, std::chrono::seconds(1));
    EXPECT_EQ(Alerted(0x101), 1u);
}

// The profile's realm tells the phone its own host, which is used to shorten addresses.
TEST_F(PhoneCallsTest, InfoIndicationsNameTheCallAndReachTheFrontEnds) {
    platform::IniFile profiles;
    profiles.WriteString("Profile", "Profile", "Home");
    profiles.WriteString("Home", "Realm", "example.org");
    ASSERT_TRUE(profiles.SaveAs(resources + "korvex.ini"));
    Offer(0x101, "555");
    calls::TCallRef call = phone->CallList()->FindCall(0x101);
    ASSERT_TRUE(call);

    // Addresses at our own host become the plain number (and name); foreign ones stay whole.
    phone->CapiInfo(0x101, 0x006C, "200@example.org");
    // The domain differs from the realm, so the name is kept whole.
    phone->CapiInfo(0x101, 0x006D, "Alice@elsewhere.net");
    EXPECT_EQ(call->Number(), "200");
    EXPECT_EQ(call->Name(), "Alice@elsewhere.net");
    phone->CapiInfo(0x101, 0x0008, "17:User busy");
    EXPECT_EQ(call->Reason(), "17:User busy");

    // User-user text counts as a message only in a connected call.
    phone->CapiInfo(0x101, 0x007E, "too early");
    struct Case {
        uint16_t type;
        const char* text;
        const char* notice;
    };
    const Case cases[] = {
        {0xA000, "100@example.org registered", "registration: 100@example.org registered"},
        {0xA001, "sent", "message status: sent"},
        {0xA002, "Password for 100@example.org", "prompt: Password for 100@example.org"},
        {0xA003, "", "accepted"},
        {0xA004, "", "rate: 8000"},
        {0xA005, "2", "tls: 2"},
    };
    std::vector<std::string> expected;
    for (const Case& c : cases) {
        // Sent for handle 0, not a call. Each is turned into the notice the recorder writes as
        // "name: arguments". The rate notice reads 8000 though the indication's text is empty.
        phone->CapiInfo(0, c.type, c.text);
        expected.push_back(c.notice);
    }
    ASSERT_TRUE(phone->AcceptCall(0x101, 1, {}));
    Indicate(scripted::ConnectActiveIndication(++lastNumber, 0x101));
    phone->CapiInfo(0x101, 0x007E, "hello");
    // The message carries the call's name and number as set by the indications above, then the
    // text.
    expected.push_back("message: Alice@elsewhere.net/200/hello");
    EXPECT_EQ(recorder.Infos, expected);

    // A disconnect received mid-call clears the call at once when late disconnects are off.
    const size_t before = driver->Puts().size();
    // Late disconnects are on by default, so the phone sends nothing itself and waits for the
    // driver.
    phone->CapiInfo(0x101, 0x8045, "DISCONNECT");
    EXPECT_EQ(driver->Puts().size(), before) << "the driver's own clearing is awaited";
    // The setting is read when the indication arrives, so the same indication now puts a
    // DISCONNECT_REQ.
    settings.DisableLateDisconnect = true;
    phone->CapiInfo(0x101, 0x8045, "DISCONNECT");
    ASSERT_GT(driver->Puts().size(), before);
    EXPECT_EQ(scripted::CommandOf(driver->Puts().back()), 0x04) << "DISCONNECT_REQ";

    // The last call's removal hands the close of the speech devices to the main thread.
    Indicate(scripted::DisconnectIndication(++lastNumber, 0x101));
    // The CallsEnded notice is posted, not handled directly, so notices are handed over until it
    // appears.
    EXPECT_TRUE(HandNoticesUntil([&] {
        return std::find(handed.begin(), handed.end(), phone::TMainNotice::CallsEnded) != handed.end();
    }));
    EXPECT_TRUE(phone->ShownCalls().empty());
}

TEST_F(PhoneTest, AcceptedPasswordIsKeptOnlyScrambledInTheSelectedProfile) {
    platform::IniFile profiles;
    profiles.WriteString("Profile", "Profile", "Home");
    profiles.WriteString("Home", "UserName", "alice");
    ASSERT_TRUE(profiles.SaveAs(resources + "korvex.ini"));
    // The password goes into the profile named by [Profile] Profile, here "Home".
    ASSERT_TRUE(Phone().SavePassword("s3cret-word"));
    platform::IniFile saved(resources + "korvex.ini");
    // Stored under PWD in a form other than the plain text. The Password key stays empty, and the
    // other keys of the profile are kept.
    EXPECT_FALSE(saved.ReadString("Home", "PWD", "").empty());
    EXPECT_EQ(saved.ReadString("Home", "Password", ""), "");
    EXPECT_EQ(saved.ReadString("Home", "UserName", ""), "alice");
    // Reading the selected profile back gives the plain password again.
    EXPECT_EQ(profiles::ReadSelectedProfile(resources + "korvex.ini")->Password, "s3cret-word");
    // No log line from the phone contains the plain password.
    for (const std::string& line : logged)
        EXPECT_EQ(line.find("s3cret-word"), std::string::npos) << line;
}

TEST_F(PhoneCallsTest, ContactsNameCallsAndEveryEndedCallIsLogged) {
    // Alice's line has a third field and a page address with [NUMBER]. Bob's line has only a
    // number and a name.
    std::ofstream(resources + "phonebook.csv") << "200;Alice;3;www.alice.example/[NUMBER]\r\n300;Bob\r\n";
    phone->CreateStores();
    auto& book = *phone->PhoneBook();
    EXPECT_EQ(book.Items().GetColumn(0, stores::TPhoneBook::Presence), "2") << "unknown until reported";

    // A caller in the phone book is named from it and gets the contact's page.
    Offer(0x101, "200");
    calls::TCallRef call = phone->CallList()->FindCall(0x101);
    ASSERT_TRUE(call);
    EXPECT_EQ(phone->CallCaption(*call), "Alice");
    // The number and the name are joined by "\n\r".
    EXPECT_EQ(phone->CallerText(*call), "200\n\rAlice");
    // [NUMBER] in the contact's page address is replaced by the caller's number.
    EXPECT_EQ(call->PageAddress(), "www.alice.example/200");
    Indicate(scripted::DisconnectIndication(++lastNumber, 0x101));
    // A caller refused by do-not-disturb is logged too, with its number alone.
    phone->SetDoNotDisturb(true);
    Offer(0x201, "555");
    phone->SetDoNotDisturb(false);
    auto& log = phone->CallLog()->Items();
    ASSERT_EQ(log.ItemCount(), 2);
    // Sorted, because the test does not rely on the order of the log entries. The contact's entry
    // is "number | name", and the refused stranger's entry is its number alone.
    std::vector<std::string> logged = {log.GetCaption(0), log.GetCaption(1)};
    std::sort(logged.begin(), logged.end());
    EXPECT_EQ(logged, (std::vector<std::string>{"200 | Alice", "555"}));
    const int dnd = log.FindCaption("555");
    EXPECT_EQ(log.GetColumn(dnd, stores::TCallLog::Reason), "DND");
    EXPECT_NE(log.GetColumn(dnd, stores::TCallLog::StartTime), "");

    // Dialling a contact's name dials its number.
    const size_t before = driver->Puts().size();
    // The name is matched against the phone book regardless of case, so "bob" dials Bob's 300.
    phone->Connect("bob");
    ASSERT_GT(driver->Puts().size(), before);
    const auto request = driver->Puts().back();
    EXPECT_NE(std::string(request.begin(), request.end()).find("300"), std::string::npos);

    // Presence: a registration renews the subscriptions, a report sets the entry's state.
    auto subscriptions = [&] {
        // Counts MANUFACTURER_REQs whose byte 16 is 32: the byte that follows "KORV" at offsets 12
        // to 15.
        size_t n = 0;
        for (const auto& m : driver->Puts())
            n += scripted::CommandOf(m) == 0xFF && scripted::SubcommandOf(m) == 0x80 && m.size() > 16 &&
                 m[16] == 32;
        return n;
    };
    phone->CapiInfo(0, 0xA000, "100@example.org registered");
    // A registration sends one subscription and sets Alice's entry to "1".
    EXPECT_EQ(subscriptions(), 1u);
    EXPECT_EQ(book.Items().GetColumn(0, stores::TPhoneBook::Presence), "1");
    // A presence report names the contact by number.
    phone->CapiInfo(0, 0xA015, "200");
    EXPECT_EQ(book.Items().GetColumn(0, stores::TPhoneBook::Presence), "7");
    const int bob = book.Items().FindCaption("300");
    // Toggling on subscribes Bob, a second request, and sets "1". Toggling off empties his
    // presence.
    phone->ToggleSubscription(bob);
    EXPECT_EQ(subscriptions(), 2u);
    EXPECT_EQ(book.Items().GetColumn(bob, stores::TPhoneBook::Presence), "1");
    phone->ToggleSubscription(bob);
    EXPECT_EQ(book.Items().GetColumn(bob, stores::TPhoneBook::Presence), "");

    // The log survives a restart of the phone.
    phone->SaveStores();
    phone->Unsubscribe(&recorder);
    phone.reset();
    stores::TCallLog reread({resources, resources});
    EXPECT_EQ(reread.Items().ItemCount(), 2);
}

TEST_F(PhoneCallsTest, WebContactsFromTheDriverNameCallsFirstWhileTheyAreOn) {
    std::ofstream(resources + "phonebook.csv") << "0301234567;From the phone book\r\n";
    phone->CreateStores();
    struct Recorder : phone::TPhoneEvents {
        void WebContactsStatus(int status) override { statuses.push_back(status); }
        void WebContactsSynced() override { ++synced; }
        std::vector<int> statuses;
        int synced = 0;
    } web;
    phone->Subscribe(&web);
    // Injects a KORV MANUFACTURER_IND (0xFF/0x82) on controller 1. `function` is the byte after
    // "KORV", and `data` follows it.
    auto korv = [&](uint8_t function, const scripted::Message& data) {
        Indicate(scripted::MakeMessage(1, 0xFF, 0x82, ++lastNumber,
                                       scripted::Join({{1, 0, 0, 0, 'K', 'O', 'R', 'V', function}, data})));
    };
    platform::IniFile profiles;
    profiles.WriteString("Profile", "Profile", "Home");
    profiles.WriteString("Home", "UserName", "alice");
    ASSERT_TRUE(profiles.SaveAs(resources + "korvex.ini"));
    // The address is kept in the selected profile, which is why a profile is written first.
    phone->SyncWebContacts("https://dav.example/alice/", "alice", "secret");
    EXPECT_EQ(phone->WebContactsUrl(), "https://dav.example/alice/") << "kept in the selected profile";
    // Function 36 carries a status byte: 4 here, 6 at the end. Function 35 carries one contact:
    // id, family name, given name, number, a fifth text, a dword and any trailing bytes.
    korv(36, {4});
    // The dword 3 matches the three trailing photo bytes. The next contact has 0 and none.
    korv(35, scripted::Join({scripted::Struct("id1"),
                             scripted::Struct("Meier"),
                             scripted::Struct("Anna"),
                             scripted::Struct("+49 30 1234567"),
                             scripted::Struct("work"),
                             scripted::Dword(3),
                             {'j', 'p', 'g'}}));
    korv(35, scripted::Join({scripted::Struct("id2"), scripted::Struct("Zett"), scripted::Struct(""),
                             scripted::Struct("+49 40 7654321"), scripted::Struct(""), scripted::Dword(0)}));
    // An entry whose fields are all empty adds no contact, so two remain.
    korv(35, scripted::Join({scripted::Struct(""), scripted::Struct(""), scripted::Struct(""),
                             scripted::Struct(""), scripted::Struct(""), scripted::Dword(0)}));
    korv(36, {6});
    phone->Unsubscribe(&web);
    // Only status 6 produced the synced notice.
    EXPECT_EQ(web.statuses, (std::vector<int>{4, 6}));
    EXPECT_EQ(web.synced, 1);
    const auto& contacts = *phone->WebContacts();
    ASSERT_EQ(contacts.Items().ItemCount(), 2);
    ASSERT_EQ(contacts.Photos().size(), 1u);
    EXPECT_EQ(contacts.Photos()[0], "jpg");

    // Off, the phone book names the national number; on, the web contact in international form does.
    EXPECT_EQ(phone->NameFor("0301234567"), "From the phone book");
    // Read live: with web contacts on, the international "+49 30 1234567" is matched to the
    // national 0301234567 before the phone book is. The name is built as "family, given".
    settings.GoogleContacts = true;
    EXPECT_EQ(phone->NameFor("0301234567"), "Meier, Anna");
    EXPECT_EQ(phone->NumberForName("zett"), "+49 40 7654321");
    Offer(0x101, "0301234567");
    calls::TCallRef call = phone->CallList()->FindCall(0x101);
    ASSERT_TRUE(call);
    EXPECT_EQ(phone->CallCaption(*call), "Meier, Anna");
    // Index 0 is the first and only photo stored.
    EXPECT_EQ(call->PictureIndex, 0);

    // Written at the end and read back with the photo.
    phone->SaveStores();
    const stores::TWebContacts reread({resources, resources});
    // The photo index survives saving and reading back.
    EXPECT_EQ(reread.LookupNumber("+49 30 1234567")->Picture, 0);
}

TEST_F(PhoneCallsTest, DiversionDeflectsRingingCallsToTheSelectedProfilesTargetOnlyWhileOn) {
    // Read from the file and then saved over it. Work is a second profile, which shows up in
    // ForwardingRows.
    platform::IniFile profiles(resources + "korvex.ini");
    profiles.WriteString("Profile", "Profile", "Home");
    profiles.WriteString("Home", "UserName", "alice");
    profiles.WriteString("Work", "UserName", "alice.work");
    ASSERT_TRUE(profiles.SaveAs(resources + "korvex.ini"));
    // Counts the puts that contain `text` anywhere in their bytes.
    const auto putsHolding = [&](const std::string& text) {
        size_t n = 0;
        for (const auto& m : driver->Puts())
            n += std::search(m.begin(), m.end(), text.begin(), text.end()) != m.end();
        return n;
    };

    // A stored target does nothing while diversion is off.
    platform::IniFile mainSettings;
    // The target is stored per profile in the program's settings file, under [Forwards].
    mainSettings.WriteString("Forwards", "Home", "4711");
    ASSERT_TRUE(mainSettings.SaveAs(resources + "callwright.ini"));
    Offer(0x101, "555");
    EXPECT_EQ(Alerted(0x101), 1u);
    // While diversion is off the phone reports no target for Home, though one is stored, and puts
    // nothing that holds it.
    EXPECT_EQ(phone->ForwardTargetOf("Home"), "");
    EXPECT_EQ(putsHolding("4711"), 0u);

    // Switching on sends one request holding the target. After that, an incoming call is deflected
    // to it instead of being alerted.
    phone->SetDiversion(true);
    EXPECT_EQ(putsHolding("4711"), 1u) << "forwarding activated in the network";
    Offer(0x201, "556");
    EXPECT_EQ(Alerted(0x201), 0u);
    EXPECT_EQ(phone->CallList()->FindCall(0x201)->State(), calls::Forwarded);
    EXPECT_EQ(putsHolding("4711"), 2u) << "the deflection names the target";
    // Only the call offered before diversion was switched on rang.
    EXPECT_TRUE(recorder.Ringing == std::vector<uint32_t>{0x101});

    // Emptied: stored empty, forwarding deactivated, calls ring again.
    const size_t before = driver->Puts().size();
    // Emptying the target sends a request and writes Home as an empty value. The "x" default shows
    // the key is still there.
    ASSERT_TRUE(phone->SetForwardTarget("Home", ""));
    EXPECT_GT(driver->Puts().size(), before);
    EXPECT_EQ(platform::IniFile(resources + "callwright.ini").ReadString("Forwards", "Home", "x"), "");
    Offer(0x301, "557");
    EXPECT_EQ(Alerted(0x301), 1u);

    // One row for each profile in the file, with an empty target.
    EXPECT_EQ(phone->ForwardingRows(), (std::vector<phone::TForwardings::TRow>{{"", "Home"}, {"", "Work"}}));
}

TEST_F(PhoneCallsTest, RecordingTheCurrentCallTogglesAndTheCallLogKeepsItsFile) {
    phone->CreateStores();
    // No call is current yet, so nothing starts.
    EXPECT_FALSE(phone->ToggleRecording("Home: Office?")) << "no call to record";
    Offer(0x101, "200");
    ASSERT_TRUE(phone->AcceptCall(0x101, 1, {}));
    Indicate(scripted::ConnectActiveIndication(++lastNumber, 0x101));
    Indicate(scripted::ConnectB3ActiveIndication(++lastNumber, 0x10101));
    phone->SelectCall(0x101);
    calls::TCallRef call = phone->CurrentCall();
    ASSERT_TRUE(call);

    // The first toggle starts recording the current call. The name given is turned into a
    // subfolder of "recording", with ':' and '?' each replaced by '_'.
    ASSERT_TRUE(phone->ToggleRecording("Home: Office?"));
    EXPECT_TRUE(call->Recording());
    const std::string first = call->RecordFile();
    EXPECT_EQ(first.rfind(resources + "recording/Home_ Office_/", 0), 0u) << first;
    EXPECT_EQ(first.substr(first.size() - 9), "_0000.wav");
    // The second toggle stops recording and returns false. The file name stays on the call.
    EXPECT_FALSE(phone->ToggleRecording("Home: Office?"));
    EXPECT_FALSE(call->Recording());
    EXPECT_EQ(call->RecordFile(), first) << "kept for the call log";
    auto stored = audio::TDSWaveFileStream::OpenRead(first);
    ASSERT_TRUE(stored) << "finished when stopped";
    // The finished file is stereo.
    EXPECT_EQ(stored->FileFormat().nChannels, 2);

    // Recording again makes a new file, in the stored save format; the call log gets the last one.
    settings.SaveFormat = 2;
    phone->ApplySoundDevices();
    ASSERT_TRUE(phone->ToggleRecording("Home: Office?"));
    const std::string second = call->RecordFile();
    EXPECT_NE(second, first);
    call.reset();
    // Ending the call logs it with the last file recorded and finishes that file.
    Indicate(scripted::DisconnectIndication(++lastNumber, 0x101));
    auto& log = phone->CallLog()->Items();
    ASSERT_EQ(log.ItemCount(), 1);
    EXPECT_EQ(log.GetColumn(0, stores::TCallLog::RecordFile), second);
    stored = audio::TDSWaveFileStream::OpenRead(second);
    ASSERT_TRUE(stored) << "finished when the call went";
    EXPECT_EQ(stored->FileFormat().wFormatTag, audio::WAVE_FORMAT_MPEGLAYER3);
}
