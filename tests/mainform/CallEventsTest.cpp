// Incoming calls through the main window on the scripted driver: rows, desktop alerts, answering, auto
// answer, the caller giving up, speech devices that cannot open, driver errors, and the driver's
// password prompt and neighbours. Refusals are the phone core's (tests/phone).
#include "CallEventsFixture.h"

#include "IniFile.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>

#include <chrono>

using namespace mainform;

namespace {

// Speech devices that cannot open: the sound server named here does not exist.
class UnopenableSound {
public:
    // Saves the earlier value first, then names a unix socket path that does not exist, so every
    // speech device of the test fails to open while the call itself goes on.
    UnopenableSound() : saved(qgetenv("PULSE_SERVER")) {
        qputenv("PULSE_SERVER", "unix:/nonexistent/native");
    }
    // A null saved value means the variable was not set before the test, so it is removed again
    // rather than left set to an empty text; otherwise the earlier value comes back for the later
    // tests of the process.
    ~UnopenableSound() { saved.isNull() ? qunsetenv("PULSE_SERVER") : qputenv("PULSE_SERVER", saved); }

private:
    QByteArray saved;
};

} // namespace

// The offer carries the display name Bob, so the row caption is the name and its tooltip pairs it
// with the number, shown as bob because StartOpened gives the profile the realm example.org. The
// alert's header shows the called number 100. Answering from the alert puts the CONNECT_RESP at
// once, checked before any wait, and hides the alert.
TEST_F(CallEventsTest, IncomingCallRingsIsAnsweredFromTheAlertAndStaysUpWithoutSound) {
    UnopenableSound noSound;
    StartOpened();
    Offer(0x101, "bob@example.org", "100", "Bob");
    ASSERT_TRUE(WaitForRows({"Bob"}));
    EXPECT_EQ(lvCalls->topLevelItem(0)->toolTip(0), "Bob <bob>");
    EXPECT_EQ(lvCalls->topLevelItem(0)->data(0, StateImageRole).toInt(), 2); // Offered
    EXPECT_EQ(Alerted(0x101), 1u);
    TDesktopAlert* alert = ShownAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->Header(), "Callwright: 100");
    EXPECT_EQ(alert->Message(), "bob\n\rBob");
    EXPECT_TRUE(WaitForLog("Call row added: Bob"));

    Child<QPushButton>(alert, "btAnswer")->click();
    EXPECT_EQ(Responses(0x101), std::vector<int>{0});
    EXPECT_EQ(ShownAlert(), nullptr);
    Active(0x101);
    // State image 4 follows once the connection is active; the wait is needed because indications
    // arrive on the driver's own thread.
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return lvCalls->topLevelItem(0)->data(0, StateImageRole).toInt() == 4; }));
    // The NCCI 0x10101 carries PLCI 0x101 in its low 16 bits; bringing up its speech path is what
    // tries to open the speaker and fails on the missing sound server.
    B3Active(0x10101);
    EXPECT_TRUE(QTest::qWaitFor([&] { return form->StatusText().startsWith("Cannot open the speaker"); }))
        << form->StatusText().toStdString();
    EXPECT_EQ(Captions(), QStringList{"Bob"}) << "the call stays up without sound";
    EXPECT_TRUE(WaitForLog("Status: Cannot open the speaker"));

    // Clearing with the default reason after the call was answered leaves no missed-call mark,
    // while the next test expects one when an unanswered call is cleared with that same reason.
    Clear(0x101);
    EXPECT_TRUE(WaitForRows({}));
    EXPECT_FALSE(form->MissedCallMarks());
}

TEST_F(CallEventsTest, CallerGivingUpLeavesAMissedCallUnlessAnsweredElsewhere) {
    struct Case {
        uint16_t Reason;
        bool Missed;
    };
    StartOpened();
    // Each pass reuses PLCI 0x201, which works because a pass only ends once its row is gone. By
    // the expectations, reason 0x3304 leaves no mark and 0x3490 leaves one; the case without a
    // mark runs first, so its check is made before any mark exists.
    for (const Case c : {Case{0x3304, false}, Case{0x3490, true}}) {
        SCOPED_TRACE(c.Reason);
        Offer(0x201, "555");
        ASSERT_TRUE(WaitForRows({"555"}));
        ASSERT_NE(ShownAlert(), nullptr);
        Clear(0x201, c.Reason);
        ASSERT_TRUE(WaitForRows({}));
        EXPECT_EQ(ShownAlert(), nullptr);
        EXPECT_EQ(form->MissedCallMarks(), c.Missed);
        EXPECT_TRUE(WaitForLog("Call row removed: 555 ("));
    }
}

// Every row showing one state shows the same icon: icons made anew for every row would each fill Qt's
// pixmap cache with pictures of their own, which outlive the rows.
TEST_F(CallEventsTest, RowsOfOneStateShareTheStatePicture) {
    StartOpened();
    qint64 shown = 0;
    // Both calls show as offered, one after the other, so the second row is made after the first
    // is gone. On the first pass shown is 0 and any key passes; on the second the key must equal
    // the first, which holds only when rows share one picture.
    for (uint32_t plci : {0x201u, 0x202u}) {
        Offer(plci, "555");
        ASSERT_TRUE(WaitForRows({"555"}));
        const qint64 key = lvCalls->topLevelItem(0)->icon(0).cacheKey();
        EXPECT_TRUE(shown == 0 || key == shown);
        shown = key;
        Clear(plci);
        ASSERT_TRUE(WaitForRows({}));
    }
}

TEST_F(CallEventsTest, AutoAnswerAcceptsAtOnceOrAfterItsTimeOut) {
    // Settings are written before StartOpened opens the window. With timeout 0 the call is
    // accepted without an alert; with 2 an alert is put first and the accept comes no sooner than
    // two seconds after the offer, well inside the six-second wait.
    for (int timeout : {0, 2}) {
        SCOPED_TRACE(timeout);
        WriteSetting("Main", "AutoAnswer", "1");
        WriteSetting("Main", "AutoAnswerTimeout", std::to_string(timeout));
        StartOpened();
        const auto offered = std::chrono::steady_clock::now();
        Offer(0x101, "555");
        ASSERT_TRUE(WaitForRows({"555"}));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !Responses(0x101).empty(); }, 6000));
        const auto waited = std::chrono::steady_clock::now() - offered;
        EXPECT_EQ(Responses(0x101), std::vector<int>{0});
        EXPECT_EQ(Alerted(0x101), timeout == 0 ? 0u : 1u);
        EXPECT_GE(waited, std::chrono::seconds(timeout));
        // Each pass closes the window, resets the scripted driver and sets its responder again,
        // and removes the driver link, because StartOpened makes that link with create_symlink,
        // which throws when the link already exists.
        form.reset();
        driver->Reset();
        driver->SetResponder(scripted::ConfirmRequests());
        std::filesystem::remove(folder("resources") + "libkorvex.so");
    }
}

TEST_F(CallEventsTest, ThirdDriverErrorClosesEverythingUnlessASpeechPathCameInBetween) {
    UnopenableSound noSound;
    StartOpened();
    driver->SetFatalText("driver state lost");
    Offer(0x101, "555");
    ASSERT_TRUE(WaitForRows({"555"}));
    int errors = 0;
    // Each failure makes the driver's next GetMessage fail with 0x1108 and injects an indication
    // so the receive thread calls it; errors counts the failures so far, to be matched by the
    // OnCapiError lines on the debug page.
    auto fail = [&] {
        driver->FailCall(scripted::Call::GetMessage, 0x1108);
        Indicate(0x08, Join({Dword(0x101), {0, 0}, {0}})); // wakes the receive thread
        ++errors;
    };
    auto* memo = Child<QPlainTextEdit>(form.get(), "MemoSIP");
    auto errorLines = [&] { return memo->toPlainText().count("OnCapiError"); };
    for (int i = 0; i < 2; ++i) {
        fail();
        // Waiting for each error's log line before arming the next keeps the line count in step
        // with errors one failure at a time.
        ASSERT_TRUE(QTest::qWaitFor([&] { return errorLines() == errors; }));
    }
    // After two errors in a row the external error box is up.
    EXPECT_NE(form->findChild<QMessageBox*>("ExternalError"), nullptr);
    // A working speech path ends the run of errors.
    form->btConnectClick();
    Active(0x101);
    B3Active(0x10101);
    ASSERT_TRUE(WaitForLog("Status: Cannot open the speaker"));
    // The speech path above restarts the count: errors three and four are only two since the path,
    // so the row stays and Release is not called; the fifth is the third since the path and closes
    // everything, with one Release.
    for (int i = 0; i < 2; ++i) {
        fail();
        ASSERT_TRUE(QTest::qWaitFor([&] { return errorLines() == errors; }));
    }
    EXPECT_EQ(Captions(), QStringList{"555"});
    EXPECT_EQ(driver->Calls(scripted::Call::Release), 0);
    fail();
    EXPECT_TRUE(WaitForRows({}));
    EXPECT_TRUE(QTest::qWaitFor([&] { return driver->Calls(scripted::Call::Release) == 1; }));
}

TEST_F(CallEventsTest, PasswordPromptAnswersTheDriverAndKeepsThePasswordOnlyInTheProfile) {
    StartOpened();
    // Wraps a driver-specific indication, command 0xFF with the KORV header, then the function
    // number and its data; function 13 carries a password prompt and function 2 a registration
    // report.
    auto korv = [&](uint8_t function, const Bytes& data) {
        Indicate(0xFF, Join({{1, 0, 0, 0, 'K', 'O', 'R', 'V', function}, data}));
    };
    korv(13, Struct("Password for 100@example.org"));
    QDialog* prompt = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        prompt = form->findChild<QDialog*>("PasswordPrompt");
        return prompt && prompt->isVisible();
    }));
    EXPECT_EQ(Child<QLabel>(prompt, "lblPrompt")->text(), "Password for 100@example.org");
    Child<QLineEdit>(prompt, "edtPromptPassword")->setText("s3cret-word");
    Child<QCheckBox>(prompt, "cbSavePassword")->setChecked(true);
    // Counts the 0xFF requests before accepting, so the prompt's answer to the driver shows as one
    // more than were there.
    const size_t before = Puts(0xFF, 0x80).size();
    prompt->accept();
    EXPECT_TRUE(QTest::qWaitFor([&] { return Puts(0xFF, 0x80).size() > before; }));

    // Registered after the prompt: the password goes into the profile, scrambled.
    korv(2, Join({{2}, Struct("100@example.org"), Struct(""), {1, 0}}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->StatusText().contains("100@example.org"); }));
    platform::IniFile profiles(folder("data") + "korvex.ini");
    // The password ends up under PWD, never under the Password key, and the debug page must not
    // show it in clear.
    EXPECT_FALSE(profiles.ReadString("Home", "PWD", "").empty());
    EXPECT_EQ(profiles.ReadString("Home", "Password", ""), "");
    ASSERT_TRUE(WaitForLog("Status: 100@example.org"));
    const QString log = Child<QPlainTextEdit>(form.get(), "MemoSIP")->toPlainText();
    EXPECT_FALSE(log.contains("s3cret-word"));

    // An empty prompt closes the dialog.
    korv(13, Struct(""));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !prompt->isVisible(); }));
}

TEST_F(CallEventsTest, NeighboursComeAgeAndGo) {
    StartOpened();
    auto* pages = Child<QTabWidget>(form.get(), "Pages");
    auto* tab = Child<QWidget>(form.get(), "TabNeighbours");
    auto* list = Child<QTreeWidget>(form.get(), "lvNeighbours");
    // Function 15 reports a neighbour with its URI, host, time to live and agent text; a time to
    // live of 0, as sent at the end, removes it, and the page's tab shows only while the list has
    // rows.
    auto neighbour = [&](const std::string& uri, uint32_t ttl) {
        Indicate(0xFF, Join({{1, 0, 0, 0, 'K', 'O', 'R', 'V', 15},
                             Struct(uri),
                             Struct("host.local"),
                             Dword(ttl),
                             Struct("phone 1.0")}));
    };
    neighbour("sip:a@host.local", 12);
    neighbour("sip:b@host.local", 7);
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->topLevelItemCount() == 2; }));
    EXPECT_TRUE(pages->isTabVisible(pages->indexOf(tab)));
    EXPECT_EQ(list->topLevelItem(0)->text(1), "host.local");
    EXPECT_EQ(list->topLevelItem(0)->text(2), "phone 1.0");
    EXPECT_EQ(list->topLevelItem(0)->text(3), "12");
    // Five ticks age both: 7 drops to 2 and goes, 12 stays with 7.
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->topLevelItemCount() == 1; }, 8000));
    EXPECT_EQ(list->topLevelItem(0)->text(0), "sip:a@host.local");
    EXPECT_EQ(list->topLevelItem(0)->text(3), "7");
    neighbour("sip:a@host.local", 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->topLevelItemCount() == 0; }));
    EXPECT_FALSE(pages->isTabVisible(pages->indexOf(tab)));
}

TEST_F(CallEventsTest, CurrentCallStatisticsFillTheStatisticsPageAndSecurityPictures) {
    UnopenableSound noSound;
    StartOpened();
    Offer(0x101, "555");
    ASSERT_TRUE(WaitForRows({"555"}));
    form->btConnectClick();
    Active(0x101);
    // Received 100 packets, 16000 bytes, jitter 2.5, 3 lost; sent 90, 14400; buffers 1600 and 800 bytes;
    // encrypted, TLS; sent jitter 3.7, 4 lost; loss detail 5; ZRTP text.
    Bytes record = Join({{0x01, 0x01, 0, 0, 'K', 'O', 'R', 'V', 10}});
    // Each value goes in as a 32-bit word after the header; the page shows 25 and 37 as 2.5 and
    // 3.7, lost 3 with detail 5 as "3 (5)", and the buffer sizes 1600 and 800 as "100 + 0" and
    // "50", a sixteenth of each.
    for (uint32_t v : {100u, 16000u, 25u, 3u, 90u, 14400u, 1600u, 800u, 1u, 2u, 37u, 4u, 5u})
        record = Join({record, Dword(v)});
    // The text after the words comes back in the encrypted picture's tooltip as "ZRTP: abcd".
    Indicate(0xFF, Join({record, Struct("abcd")}));
    auto* pages = Child<QTabWidget>(form.get(), "Pages");
    pages->setCurrentWidget(Child<QWidget>(form.get(), "TabConfig"));
    Child<QTabWidget>(form.get(), "PageConfig")
        ->setCurrentWidget(Child<QWidget>(form.get(), "TabStatistics"));
    auto text = [&](const char* name) { return Child<QLineEdit>(form.get(), name)->text(); };
    ASSERT_TRUE(QTest::qWaitFor([&] { return text("edtNumberReceivedPackets") == "100"; }));
    const std::pair<const char*, QString> fields[] = {{"edtNumberReceivedBytes", "16000"},
                                                      {"edtNumberSentPackets", "90"},
                                                      {"edtNumberSentBytes", "14400"},
                                                      {"edtReceivedJitter", "2.5"},
                                                      {"edtSentJitter", "3.7"},
                                                      {"edtReceivedPacketLoss", "3 (5)"},
                                                      {"edtSentPacketLoss", "4"},
                                                      {"edtReceiveBufferSize", "100 + 0"},
                                                      {"edtSendBufferSize", "50"}};
    for (const auto& [name, value] : fields)
        EXPECT_EQ(text(name), value) << name;
    auto* encrypted = Child<QLabel>(form.get(), "imgEncrypted");
    EXPECT_TRUE(encrypted->isVisible());
    EXPECT_EQ(encrypted->toolTip(), "ZRTP: abcd");
    EXPECT_EQ(Child<QLabel>(form.get(), "imgTLS")->toolTip(), "TLS");

    // Once the call is cleared the fields empty, the buffer field falls back to "0 + 0", the rate
    // to "?", and the encrypted picture hides.
    Clear(0x101);
    ASSERT_TRUE(WaitForRows({}));
    EXPECT_TRUE(QTest::qWaitFor([&] { return text("edtNumberReceivedPackets").isEmpty(); }));
    EXPECT_EQ(text("edtReceiveBufferSize"), "0 + 0");
    EXPECT_EQ(Child<QLabel>(form.get(), "lbReceivedRate")->text(), "?");
    EXPECT_FALSE(encrypted->isVisible());
}

TEST_F(CallEventsTest, ConferenceOfTheLastExitComesBackOnceTheServicesAreKnown) {
    // The supported-services query is confirmed with hold, transfer, conference and the rest.
    driver->SetResponder([](const scripted::Message& put) -> std::vector<scripted::Message> {
        // Only a facility request of at least 17 bytes with 3 at byte 12 and 0 at byte 15 gets the
        // hand-made confirm below; every other request gets the usual confirmation.
        if (scripted::CommandOf(put) == 0x80 && scripted::SubcommandOf(put) == 0x80 && put.size() >= 17 &&
            put[12] == 3 && put[15] == 0)
            return {
                scripted::MakeMessage(1, 0x80, 0x81, scripted::NumberOf(put),
                                      Join({Dword(1), {0, 0, 3, 0}, {9, 0, 0, 6, 0, 0, 0xB5, 0x01, 0, 0}}))};
        return scripted::ConfirmRequests()(put);
    });
    // The responder is set once and serves both passes, since this loop never resets the driver;
    // each pass writes Conferenced before opening, and once the services confirm is logged the
    // conference button must match it.
    for (bool conferenced : {false, true}) {
        SCOPED_TRACE(conferenced);
        WriteSetting("Main", "Conferenced", conferenced ? "1" : "0");
        StartOpened();
        auto* conference = Child<QToolButton>(form.get(), "btConference");
        EXPECT_TRUE(WaitForLog("Facility Confirm (Supplementary Services)"));
        EXPECT_EQ(conference->isChecked(), conferenced);
        form.reset();
        // Removed for the same reason as in the auto-answer test: the next StartOpened creates the
        // link again and would throw on an existing one.
        std::filesystem::remove(folder("resources") + "libkorvex.so");
    }
}
