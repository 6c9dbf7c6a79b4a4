// The global hot keys on a real X server (Xvfb, started here on a free display), pressed through
// XTEST: the stored connect combination answers a ringing call, the disconnect combination hangs up
// the connected call; a combination another client holds is said in the status text.
#include "CallEventsFixture.h"

#include "HotkeyDlg.h"
#include "Xvfb.h"

#include <QCheckBox>
#include <QKeySequenceEdit>
#include <QLabel>
#include <QPushButton>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <chrono>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

class HotkeyTest : public CallEventsTest {
protected:
    void SetUp() override {
        CallEventsTest::SetUp();
        ASSERT_FALSE(xvfb.name.empty()) << "Xvfb did not start";
        setenv("DISPLAY", xvfb.name.c_str(), 1);
        client = XOpenDisplay(xvfb.name.c_str());
        ASSERT_NE(client, nullptr);
        WriteSetting("Main", "UseHotkey", "1");
    }
    void TearDown() override {
        form.reset();
        if (client)
            XCloseDisplay(client);
    }
    // Alt + the key, pressed and released through XTEST.
    void PressAlt(KeySym key) {
        const KeyCode alt = XKeysymToKeycode(client, XK_Alt_L);
        const KeyCode code = XKeysymToKeycode(client, key);
        XTestFakeKeyEvent(client, alt, True, 0);
        XTestFakeKeyEvent(client, code, True, 0);
        XTestFakeKeyEvent(client, code, False, 0);
        XTestFakeKeyEvent(client, alt, False, 0);
        XSync(client, False);
    }

    TXvfb xvfb;
    Display* client = nullptr;
};

TEST_F(HotkeyTest, StoredCombinationsAnswerTheRingingCallAndHangUpTheConnectedOne) {
    StartOpened();
    Offer(0x101, "555");
    ASSERT_TRUE(WaitForRows({"555"}));
    PressAlt(XK_Prior); // Alt+Page Up: connect
    ASSERT_TRUE(QTest::qWaitFor([&] { return Responses(0x101) == std::vector<int>{0}; }, 5000));
    Active(0x101);
    B3Active(0x10101);
    ASSERT_TRUE(WaitForState("connected")); // a hang-up before the window knows the call is up does nothing
    PressAlt(XK_Next);                      // Alt+Page Down: disconnect
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return !Puts(0x84, 0x80).empty() || !Puts(0x04, 0x80).empty(); }, 5000));
}

TEST_F(HotkeyTest, CombinationHeldByAnotherClientIsSaidAndTheDialogStaysOpen) {
    const KeyCode next = XKeysymToKeycode(client, XK_Next);
    XGrabKey(client, next, Mod1Mask, DefaultRootWindow(client), False, GrabModeAsync, GrabModeAsync);
    XSync(client, False);
    StartOpened();
    EXPECT_TRUE(WaitForLog("Hot key Alt+PgDown: another program holds the combination"));

    // The dialog: switched off and on again, the taken combination is named and the dialog stays.
    Child<QAction>(form.get(), "mnuHotkeys")->trigger();
    auto* dialog = form->findChild<mainform::THotkeyForm*>();
    ASSERT_NE(dialog, nullptr);
    auto* enable = Child<QCheckBox>(dialog, "cbEnableHotkeys");
    EXPECT_TRUE(enable->isChecked());
    Child<QKeySequenceEdit>(dialog, "HotKeyConnect")->setKeySequence(QKeySequence("Ctrl+F9"));
    Child<QPushButton>(dialog, "btOK")->click();
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(Child<QLabel>(dialog, "lblHotkeyState")->text(),
              "Alt+PgDown is already taken by another program.");
    EXPECT_EQ(Child<QAction>(form.get(), "mnuConnect")->shortcut(), QKeySequence("Ctrl+F9"));

    // Released by the other program: OK again registers both and closes.
    XUngrabKey(client, next, Mod1Mask, DefaultRootWindow(client));
    XSync(client, False);
    Child<QPushButton>(dialog, "btOK")->click();
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(Child<QAction>(form.get(), "mnuDisconnect")->shortcut(), QKeySequence("Alt+PgDown"));
}

} // namespace
