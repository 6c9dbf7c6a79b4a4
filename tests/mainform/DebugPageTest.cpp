// The debug page against the scripted driver: the driver's SIP trace on the page, the debug switch
// turning the driver's traces on and off at once, and the page's keys.
#include "CallEventsFixture.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>

using namespace mainform;

namespace {

class DebugPageTest : public CallEventsTest {
protected:
    QPlainTextEdit* page = nullptr;

    void SetUp() override {
        CallEventsTest::SetUp();
        driver->SetManufacturer("KORVEX SIP");
    }
    void Open() {
        StartOpened();
        page = Child<QPlainTextEdit>(form.get(), "MemoSIP");
    }
    // The switch of each SIP-trace request put so far (KORV function 0).
    std::vector<int> TraceSwitches() const {
        std::vector<int> switches;
        for (const auto& m : Puts(0xFF, 0x80))
            if (m.size() > 17 && std::string(m.begin() + 12, m.begin() + 16) == "KORV" && m[16] == 0)
                switches.push_back(m[17]);
        return switches;
    }
    // A SIP message as the driver traces it (KORV 14): time, direction, the first line, the rest.
    void TraceFrame(bool sent, const std::string& firstLine, const std::string& rest) {
        scripted::Message data;
        for (uint16_t part : {2026, 12, 13, 23, 14, 17, 0})
            data = Join({data, scripted::Word(part)});
        data = Join({data, {uint8_t(sent ? 1 : 0), uint8_t(firstLine.size())}});
        data.insert(data.end(), firstLine.begin(), firstLine.end());
        data.insert(data.end(), rest.begin(), rest.end());
        driver->Inject({scripted::KorvIndication(++number, 14, data)});
    }
    void Key(QEvent::Type type, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
             const QString& text = {}) {
        QKeyEvent event(type, key, modifiers, text);
        QCoreApplication::sendEvent(page, &event);
    }
    void Press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString& text = {}) {
        Key(QEvent::KeyPress, key, modifiers, text);
        Key(QEvent::KeyRelease, key, modifiers, text);
    }
};

} // namespace

TEST_F(DebugPageTest, SipTraceShowsAndTheSwitchActsOnTheDriverAtOnce) {
    Open();
    EXPECT_EQ(TraceSwitches(), std::vector<int>{1}); // at the device opening

    TraceFrame(true, "INVITE sip:bob@example.org SIP/2.0", "Via: SIP/2.0/UDP 127.0.0.1");
    EXPECT_TRUE(WaitForLog("T: INVITE sip:bob@example.org SIP/2.0"));
    EXPECT_TRUE(WaitForLog("Via: SIP/2.0/UDP 127.0.0.1"));

    auto* debugEnabled = form->findChild<QAction*>("mnuDebugEnabled");
    debugEnabled->trigger();
    EXPECT_EQ(TraceSwitches(), (std::vector<int>{1, 0}));
    debugEnabled->trigger();
    EXPECT_EQ(TraceSwitches(), (std::vector<int>{1, 0, 1}));
}

TEST_F(DebugPageTest, KeysSelectCopyAndEmptyThePageAndTypingChangesNothing) {
    Open();
    page->setPlainText("first line\nsecond line");

    Press('x', Qt::NoModifier, "x");
    Press('S', Qt::ShiftModifier, "S");
    Press(Qt::Key_Backspace, Qt::NoModifier, "\b");
    EXPECT_EQ(page->toPlainText(), "first line\nsecond line");

    Press(Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(page->textCursor().selectedText().size(), page->toPlainText().size());
    QGuiApplication::clipboard()->clear();
    Press(Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "first line\nsecond line");

    Press(Qt::Key_Delete, Qt::ShiftModifier); // only the plain key empties the page
    EXPECT_FALSE(page->toPlainText().isEmpty());
    Press(Qt::Key_Delete);
    EXPECT_TRUE(page->toPlainText().isEmpty());
}
