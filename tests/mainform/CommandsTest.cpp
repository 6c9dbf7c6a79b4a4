// The user's call commands in the main window against the scripted driver: dialling from the number
// box, a picked line and a call link; the number box's history, filter and dial-pad pop-ups; hang-up
// as backspace; dropped text and rows; the feature switches; recording the current call; and the messages
// page in both directions.
#include "CallEventsFixture.h"

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QToolButton>

using namespace mainform;

namespace {

class CommandsTest : public CallEventsTest {
protected:
    QComboBox* box = nullptr;

    void SetUp() override { NumberDialledCalls(); }
    void Open() {
        StartOpened();
        box = Child<QComboBox>(form.get(), "cbNumber");
    }
    // A window whose driver cannot be opened: commands run, but no call is ever placed.
    void OpenWithoutDriver() {
        WriteProfileFile();
        form = Start();
        box = Child<QComboBox>(form.get(), "cbNumber");
    }
    void Click(const char* button) { Child<QToolButton>(form.get(), button)->click(); }
    // Dials 030 from the box and connects the call (PLCI 0x101): its row shows it connected.
    void DialConnected() {
        box->setEditText("030");
        form->btConnectClick();
        ASSERT_TRUE(WaitForRows({"030"}));
        Active(0x101);
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return lvCalls->topLevelItem(0)->data(0, StateImageRole).toInt() == 3; }));
    }

    struct TDialled {
        std::string Called, Calling;
        uint8_t Presentation = 0;
    };
    // The numbers of every CONNECT_REQ put so far.
    std::vector<TDialled> Dialled() const {
        std::vector<TDialled> all;
        for (const auto& m : Puts(0x02, 0x80)) {
            TDialled d;
            size_t at = 14;
            const size_t called = m[at];
            if (called > 0)
                d.Called.assign(m.begin() + at + 2, m.begin() + at + 1 + called);
            at += 1 + called;
            if (const size_t calling = m[at]; calling >= 2) {
                d.Presentation = m[at + 2];
                d.Calling.assign(m.begin() + at + 3, m.begin() + at + 1 + calling);
            }
            all.push_back(d);
        }
        return all;
    }
    QStringList Lines() const {
        QStringList lines;
        for (int i = 0; i < box->count(); ++i)
            lines << box->itemText(i);
        return lines;
    }
};

const QString separator(16, '-');

} // namespace

TEST_F(CommandsTest, DialsFromTheBoxAPickedLineAndACallLink) {
    struct Case {
        QString Text; // typed into the box, or a call link
        bool Link;
        std::string Called;
        QString History;
    };
    const Case cases[] = {
        {" 0301234 ", false, "0301234", "0301234"},
        {"0309 | Bob | Work", false, "0309", "0309 | Bob | Work"}, // a picked line: the number is dialled
        {"sip:bob@127.0.0.1", true, "bob@127.0.0.1", "bob@127.0.0.1"},
    };
    Open();
    size_t calls = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text.toStdString());
        ++calls;
        if (c.Link) {
            form->DialFromText(c.Text);
        } else {
            box->setEditText(c.Text);
            form->btConnectClick();
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return Dialled().size() == calls; }));
        EXPECT_EQ(Dialled().back().Called, c.Called);
        EXPECT_EQ(Dialled().back().Calling, "alice"); // the profile's user name without a phone number
        EXPECT_EQ(box->currentText(), "");
        EXPECT_EQ(box->itemText(0), c.History);
        // The confirmation gives the call its PLCI; each call is cleared before the next.
        const uint32_t plci = 0x01 | uint32_t(calls) << 8;
        ASSERT_TRUE(WaitForRows({QString::fromStdString(c.Called)}));
        Clear(plci);
        ASSERT_TRUE(WaitForRows({}));
    }
}

TEST_F(CommandsTest, DigitsGoIntoTheCallBeingSetUp) {
    Open();
    box->setEditText("030");
    form->btConnectClick();
    ASSERT_TRUE(WaitForRows({"030"}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialled == 1; }));
    Click("Button5"); // overlap digit: INFO_REQ with the called number, the box stays empty
    const auto info = Puts(0x08, 0x80);
    ASSERT_EQ(info.size(), 1u);
    EXPECT_EQ(scripted::DwordAt(info[0], 8), 0x101u);
    EXPECT_NE(std::string(info[0].begin(), info[0].end()).find('5'), std::string::npos);
    EXPECT_EQ(box->currentText(), "");
}

TEST_F(CommandsTest, NumberBoxEdgeCases) {
    struct Case {
        const char* Name;
        std::function<void()> Act;
        QString Box;
        size_t Dialled;
    };
    const Case cases[] = {
        {"empty box, no call: an empty call opens the line", [this] { form->btConnectClick(); }, "", 1},
        {"empty box with a call listed: nothing dialled", [this] { form->btConnectClick(); }, "", 1},
        {"separator line dialled: emptied first",
         [this] {
             box->setEditText(separator);
             form->btConnectClick();
         },
         "", 1},
        {"hang-up without a current call is a backspace",
         [this] {
             Clear(0x101);
             ASSERT_TRUE(WaitForRows({}));
             box->setEditText("123");
             Click("btDisconnect");
         },
         "12", 1},
        {"separator picked from the list empties the box", [this] { emit box->textActivated(separator); }, "",
         1},
        {"right click on 7 offers 7 P Q R S; Q enters q",
         [this] {
             auto* seven = Child<QToolButton>(form.get(), "Button7");
             emit seven->customContextMenuRequested({});
             auto* menu = Child<QMenu>(form.get(), "popupDial");
             QStringList entries;
             for (QAction* item : menu->actions())
                 entries << item->text();
             EXPECT_EQ(entries, QStringList({"7", "P", "Q", "R", "S"}));
             menu->actions().at(2)->trigger();
             menu->hide();
         },
         "q", 1},
        {"zero's \"- \" enters \"-\"; a dial-pad button adds its digit",
         [this] {
             emit Child<QToolButton>(form.get(), "Button11")->customContextMenuRequested({});
             auto* menu = Child<QMenu>(form.get(), "popupDial");
             menu->actions().at(2)->trigger();
             menu->hide();
             Click("Button12");
         },
         "q-#", 1},
        {"a digit key typed into the call list acts as its button", [this] { QTest::keyClick(lvCalls, '*'); },
         "q-#*", 1},
    };
    Open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        c.Act();
        EXPECT_EQ(box->currentText(), c.Box);
        EXPECT_TRUE(QTest::qWaitFor([&] { return Dialled().size() == c.Dialled; }, 200));
    }
    EXPECT_EQ(Dialled().front().Called, "");
    EXPECT_EQ(Lines(), QStringList({separator, separator})); // the empty call left no history
}

TEST_F(CommandsTest, HistoryOrderFilterAndDeleteAcrossARestart) {
    OpenWithoutDriver();
    for (int i = 1; i <= 17; ++i) {
        box->setEditText(QString("n%1 | Name %1").arg(i));
        form->btConnectClick();
    }
    box->setEditText("n5"); // in no entry as it stands: the last line containing it moves up
    form->btConnectClick();
    form.reset();

    form = Start();
    box = Child<QComboBox>(form.get(), "cbNumber");
    QStringList expected = {"n5 | Name 5"};
    for (int i = 17; i >= 2; --i)
        if (i != 5)
            expected << QString("n%1 | Name %1").arg(i);
    ASSERT_EQ(Lines(), expected + QStringList({separator, separator}));

    // Typing filters by the text before the caret; separators stay.
    QTest::keyClicks(box->lineEdit(), "name 1");
    EXPECT_EQ(Lines(), QStringList({"n17 | Name 17", "n16 | Name 16", "n15 | Name 15", "n14 | Name 14",
                                    "n13 | Name 13", "n12 | Name 12", "n11 | Name 11", "n10 | Name 10",
                                    separator, separator}));
    EXPECT_EQ(box->toolTip(), "name 1");

    // Delete on a highlighted history line while the list is down removes that entry.
    box->showPopup();
    ASSERT_TRUE(QTest::qWaitFor([&] { return box->view()->isVisible(); }));
    box->view()->setCurrentIndex(box->model()->index(1, 0));
    QTest::keyClick(box->view(), Qt::Key_Delete);
    box->hidePopup();
    EXPECT_EQ(box->currentText(), "");
    EXPECT_FALSE(Lines().contains("n16 | Name 16"));
    EXPECT_EQ(Lines().size(), 17); // 15 entries and two separators

    // Redial picks the most recent entry.
    Click("btRedial");
    EXPECT_EQ(Lines().front(), "n5 | Name 5");
    EXPECT_EQ(box->currentText(), "");
}

TEST_F(CommandsTest, DroppedTextAndRowsAreDialled) {
    Open();
    QMimeData text;
    text.setText("  0307777\n");
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(form.get(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QApplication::sendEvent(form.get(), &drop);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Dialled().size() == 1; }));
    EXPECT_EQ(Dialled().back().Called, "0307777");
    ASSERT_TRUE(WaitForRows({"0307777"}));

    // A row of another list is dialled by its caption before " | "; the call row onto the box needs text.
    auto* other = new QTreeWidget(form.get()); // a list of the window, as the phone book's
    auto* row = new QTreeWidgetItem(other, QStringList{"0308888 | Carl"});
    other->setCurrentItem(row);
    EXPECT_TRUE(form->lvCallsDragOver(other));
    EXPECT_FALSE(form->cbNumberDragOver(lvCalls));
    form->cbNumberDragDrop(other);
    EXPECT_EQ(box->currentText(), "0308888");
    EXPECT_TRUE(form->cbNumberDragOver(lvCalls));
    box->setEditText({});
    form->lvCallsDragDrop(other, {});
    ASSERT_TRUE(QTest::qWaitFor([&] { return Dialled().size() == 2; }));
    EXPECT_EQ(Dialled().back().Called, "0308888");
}

TEST_F(CommandsTest, FeatureSwitchesFollowTheirButtons) {
    WriteSetting("Main", "Anonymous", "1");
    Open();
    // The stored anonymous state is applied at start: the own number is not presented.
    box->setEditText("1");
    form->btConnectClick();
    ASSERT_TRUE(QTest::qWaitFor([&] { return Dialled().size() == 1; }));
    EXPECT_NE(Dialled().back().Presentation & 0x20, 0) << "restricted";
    Click("btAnonymous");
    EXPECT_FALSE(Child<QToolButton>(form.get(), "btAnonymous")->isChecked());
    Clear(0x101);
    ASSERT_TRUE(WaitForRows({}));
    box->setEditText("2");
    form->btConnectClick();
    ASSERT_TRUE(QTest::qWaitFor([&] { return Dialled().size() == 2; }));
    EXPECT_EQ(Dialled().back().Presentation & 0x20, 0) << "allowed";

    // Each switch and its menu twin show the same state.
    for (const auto& [button, item] :
         {std::pair{"btDND", "mnuDND"}, std::pair{"btAnonymous", "mnuAnonymous"}}) {
        Click(button);
        EXPECT_TRUE(Child<QToolButton>(form.get(), button)->isChecked());
        EXPECT_TRUE(Child<QAction>(form.get(), item)->isChecked()) << item;
    }
    Click("btCallWaiting"); // down: call waiting off, the menu's tick says "waiting"
    EXPECT_FALSE(Child<QAction>(form.get(), "mnuCallWaiting")->isChecked());

    form->btConferenceClick();
    EXPECT_TRUE(Child<QToolButton>(form.get(), "btConference")->isChecked());
    EXPECT_FALSE(Child<QToolButton>(form.get(), "btHold")->isEnabled());
    form->btConferenceClick();
    EXPECT_FALSE(Child<QToolButton>(form.get(), "btConference")->isChecked());
}

TEST_F(CommandsTest, RecordCallsIsTickedOnlyWhileTheCurrentCallRecords) {
    Open();
    auto* item = Child<QAction>(form.get(), "mnuCallRecord");
    item->trigger();
    EXPECT_FALSE(item->isChecked()) << "no call to record";

    ASSERT_NO_FATAL_FAILURE(DialConnected());
    item->trigger();
    EXPECT_TRUE(item->isChecked());
    // In the selected profile's folder.
    const QDir recordings(QString::fromStdString(folder("data") + "recording/Home"));
    EXPECT_EQ(recordings.entryList(QDir::Files).size(), 1);
    item->trigger();
    EXPECT_FALSE(item->isChecked());

    // The tick follows the current call: recording, then gone.
    item->trigger();
    item->setChecked(false);
    form->TimerTimer();
    EXPECT_TRUE(item->isChecked());
    Clear(0x101);
    ASSERT_TRUE(WaitForRows({}));
    form->TimerTimer();
    EXPECT_FALSE(item->isChecked());
}

TEST_F(CommandsTest, ShortMessagesAcceptedRefusedAndIntoACall) {
    Open();
    auto* number = Child<QLineEdit>(form.get(), "edtSMSNumber");
    auto* memo = Child<QPlainTextEdit>(form.get(), "MemoMessage");
    auto* send = Child<QPushButton>(form.get(), "btSend");
    auto* page = Child<QTextEdit>(form.get(), "RichMessages");
    auto smsPuts = [&](const std::string& text) {
        int n = 0;
        for (const auto& m : Puts(0xFF, 0x80))
            n += std::string(m.begin(), m.end()).find(text) != std::string::npos;
        return n;
    };

    memo->setPlainText("Hello");
    EXPECT_FALSE(send->isEnabled()) << "no number";
    number->setText("0301234");
    ASSERT_TRUE(send->isEnabled());
    send->click();
    EXPECT_EQ(smsPuts("Hello"), 1);
    EXPECT_TRUE(page->toPlainText().endsWith(": 0301234\nHello")) << page->toPlainText().toStdString();
    EXPECT_EQ(memo->toPlainText(), "");
    EXPECT_FALSE(send->isEnabled());

    driver->FailCall(scripted::Call::PutMessage, 0x1108);
    memo->setPlainText("Lost");
    send->click();
    EXPECT_FALSE(page->toPlainText().contains("Lost"));
    EXPECT_EQ(memo->toPlainText(), "");

    Child<QPushButton>(form.get(), "btClearMessages")->click();
    EXPECT_EQ(page->toPlainText(), "");

    // With a connected call the text goes into the call as user-user information.
    box->setEditText("0305555");
    form->btConnectClick();
    ASSERT_TRUE(WaitForRows({"0305555"}));
    Active(0x101);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Puts(0x82, 0x80).empty(); })); // connected: B3 requested
    number->clear();
    memo->setPlainText("In call");
    ASSERT_TRUE(send->isEnabled());
    send->click();
    const auto info = Puts(0x08, 0x80);
    ASSERT_EQ(info.size(), 1u);
    EXPECT_NE(std::string(info[0].begin(), info[0].end()).find("In call"), std::string::npos);
    EXPECT_TRUE(page->toPlainText().endsWith(": 0305555\nIn call"));
}

TEST_F(CommandsTest, RegistrationLedClickListensAndCtrlPressStopsListening) {
    Open();
    auto* led = Child<QLabel>(form.get(), "LED");
    auto listens = [&] {
        std::vector<uint32_t> cipMasks;
        for (const auto& m : Puts(0x05, 0x80))
            cipMasks.push_back(scripted::DwordAt(m, 16));
        return cipMasks;
    };
    const size_t atStart = listens().size(); // the device opening listened already
    QTest::mouseClick(led, Qt::LeftButton);
    ASSERT_EQ(listens().size(), atStart + 1);
    EXPECT_NE(listens().back(), 0u);
    QTest::mouseClick(led, Qt::LeftButton, Qt::ControlModifier); // off, and no click after it
    ASSERT_EQ(listens().size(), atStart + 2);
    EXPECT_EQ(listens().back(), 0u);
}

// Hold, retrieve, a second call, transfer and DTMF through the driver's FACILITY exchange.
TEST_F(CommandsTest, SecondCallWaitsForTheHoldThenTransferRetrieveAndDtmf) {
    // The FACILITY_REQs of one selector addressed to a call (not the controller's services query).
    const auto facilities = [this](uint16_t selector) {
        std::vector<scripted::Message> found;
        for (const auto& m : Puts(0x80, 0x80))
            if (m.size() > 16 && (m[12] | m[13] << 8) == selector && scripted::DwordAt(m, 8) > 0xFF)
                found.push_back(m);
        return found;
    };
    const auto function = [](const scripted::Message& m) { return m[15] | m[16] << 8; };
    // FACILITY_IND of a supplementary service with its info word.
    const auto service = [this](uint32_t plci, uint8_t code) {
        Indicate(0x80, Join({Dword(plci), {3, 0}, {5, code, 0, 2, 0, 0}}));
    };
    Open();
    ASSERT_NO_FATAL_FAILURE(DialConnected());

    // A digit in a connected call is a DTMF tone.
    Click("Button5");
    ASSERT_EQ(facilities(1).size(), 1u);
    EXPECT_EQ(scripted::DwordAt(facilities(1)[0], 8), 0x101u);
    EXPECT_EQ(function(facilities(1)[0]), 3); // send digits
    EXPECT_EQ(facilities(1)[0][22], '5');

    // A second dial holds the first call and goes out only once the hold is confirmed.
    box->setEditText("040");
    form->btConnectClick();
    ASSERT_EQ(facilities(3).size(), 1u);
    EXPECT_EQ(function(facilities(3)[0]), 2); // hold
    QTest::qWait(200);
    EXPECT_EQ(dialled, 1);
    service(0x101, 2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialled == 2; }));
    ASSERT_TRUE(WaitForRows({"030", "040"}));
    EXPECT_EQ(lvCalls->topLevelItem(0)->data(0, StateImageRole).toInt(), 5); // on hold
    EXPECT_EQ(lvCalls->topLevelItem(0)->text(TCallRows::ColumnState), "on hold");
    EXPECT_EQ(lvCalls->topLevelItem(1)->text(TCallRows::ColumnState), "calling");

    // The current call dropped onto the held call's row: explicit call transfer.
    const QPoint held = lvCalls->visualItemRect(lvCalls->topLevelItem(0)).center();
    form->lvCallsDragDrop(lvCalls, held);
    ASSERT_EQ(facilities(3).size(), 2u);
    EXPECT_EQ(function(facilities(3)[1]), 6); // ECT
    EXPECT_EQ(scripted::DwordAt(facilities(3)[1], 8), 0x201u);
    EXPECT_EQ(scripted::DwordAt(facilities(3)[1], 18), 0x101u);

    // Selecting the held call retrieves it; the driver's confirmation brings its speech path back.
    const size_t b3Before = Puts(0x82, 0x80).size();
    form->SelectCall(0x101);
    ASSERT_GE(facilities(3).size(), 3u);
    EXPECT_EQ(function(facilities(3).back()), 3); // retrieve
    EXPECT_EQ(scripted::DwordAt(facilities(3).back(), 8), 0x101u);
    service(0x101, 3);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Puts(0x82, 0x80).size() == b3Before + 1; }));
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return lvCalls->topLevelItem(0)->data(0, StateImageRole).toInt() == 3; }));
    // The hold button holds the current call again.
    Click("btHold");
    EXPECT_EQ(function(facilities(3).back()), 2);
    EXPECT_EQ(scripted::DwordAt(facilities(3).back(), 8), 0x101u);
    // Each indication was answered.
    EXPECT_EQ(Puts(0x80, 0x83).size(), 2u);
}

// A dial the network refuses leaves its reason in the status bar; while it was only being set up, its
// row said so and counted no talking time.
TEST_F(CommandsTest, RefusedDialSaysWhyInTheStatusBar) {
    Open();
    box->setEditText("030");
    form->btConnectClick();
    ASSERT_TRUE(WaitForRows({"030"}));
    EXPECT_EQ(lvCalls->topLevelItem(0)->text(TCallRows::ColumnState), "calling");
    form->TimerTimer();
    EXPECT_EQ(lvCalls->topLevelItem(0)->text(TCallRows::ColumnDuration), "");
    Clear(0x101, 0x3491); // user busy
    ASSERT_TRUE(WaitForRows({}));
    EXPECT_TRUE(form->StatusText().startsWith("Call to 030 not connected: "))
        << form->StatusText().toStdString();
}
