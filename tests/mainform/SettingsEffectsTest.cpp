// The main settings as the window shows them: compact window, pages, tool-bar captions, languages,
// tray, and the debug page fed from the debug log.
#include "MainFormFixture.h"

#include "WindowRules.h"

#include <QActionGroup>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTextBlock>
#include <QToolButton>

#include <fstream>

using namespace mainform;

namespace {

bool tabShown(QTabWidget* pages, const char* name) {
    return pages->isTabVisible(pages->indexOf(pages->findChild<QWidget*>(name)));
}

} // namespace

// With the pages hidden, the minimum and maximum heights both equal the current height, so the
// window cannot be resized vertically. Showing the pages raises the minimum by 250 and lifts the
// maximum. Destroying the form writes its settings, which is why ShowPages is read back only after
// reset().
TEST_F(MainFormTest, CompactWindowFixesTheHeightAndPagesBringItBack) {
    WriteProfileFile();
    WriteSetting("Main", "ShowPages", "0");
    auto form = Start();
    auto* pages = Child<QTabWidget>(form.get(), "Pages");
    EXPECT_FALSE(pages->isVisible());
    int compact = form->height();
    EXPECT_EQ(form->minimumHeight(), compact);
    EXPECT_EQ(form->maximumHeight(), compact);

    Child<QToolButton>(form.get(), "btShowPages")->click();
    EXPECT_TRUE(pages->isVisible());
    EXPECT_EQ(form->minimumHeight(), compact + 250);
    EXPECT_EQ(form->maximumHeight(), QWIDGETSIZE_MAX);
    EXPECT_GE(form->height(), compact + 250);

    form.reset();
    EXPECT_EQ(platform::IniFile(SettingsPath()).ReadString("Main", "ShowPages"), "1");
}

// The first start shows that each Show switch controls the other page, and that ShowConfig=0 hides
// only some config sub-tabs; the Sound tab stays.
TEST_F(MainFormTest, PageSwitchesAreCrossedAndHideAllConfigWins) {
    WriteProfileFile();
    WriteSetting("Main", "ShowMessages", "1"); // governs the debug page
    WriteSetting("Main", "ShowDebug", "0");    // governs the messages page
    WriteSetting("Main", "ShowConfig", "0");
    WriteSetting("Main", "GoogleContacts", "1");
    {
        auto form = Start();
        auto* pages = Child<QTabWidget>(form.get(), "Pages");
        EXPECT_TRUE(tabShown(pages, "TabDebug"));
        EXPECT_FALSE(tabShown(pages, "TabMessage"));
        EXPECT_TRUE(tabShown(pages, "TabGContacts"));
        EXPECT_TRUE(tabShown(pages, "TabConfig"));
        auto* config = Child<QTabWidget>(form.get(), "PageConfig");
        EXPECT_FALSE(tabShown(config, "TabServer"));
        EXPECT_FALSE(tabShown(config, "TabNetwork"));
        EXPECT_FALSE(tabShown(config, "TabCertificate"));
        EXPECT_TRUE(tabShown(config, "TabSound"));
    }
    // HideAllConfig stays set for both passes. Each pass writes DebugEnabled=1 again, yet the
    // debug menu item comes up unchecked and disabled, so HideAllConfig overrules the stored
    // value.
    WriteSetting("Main", "HideAllConfig", "1");
    for (bool showMessages : {false, true}) {
        WriteSetting("Main", "DebugEnabled", "1");
        WriteSetting("Main", "ShowMessages", showMessages ? "1" : "0");
        auto form = Start();
        auto* pages = Child<QTabWidget>(form.get(), "Pages");
        EXPECT_FALSE(tabShown(pages, "TabConfig"));
        EXPECT_EQ(tabShown(pages, "TabDebug"), showMessages); // ShowMessages brings the debug page back
        EXPECT_FALSE(Child<QAction>(form.get(), "mnuDebugEnabled")->isChecked());
        EXPECT_FALSE(Child<QAction>(form.get(), "mnuDebugEnabled")->isEnabled());
        EXPECT_FALSE(Child<QAction>(form.get(), "mnuWizard")->isEnabled());
    }
}

// Triggering the checked menu item turns captions off for every tool button, btAnonymous included,
// not just the one under test. The new value reaches the file only when the form is destroyed.
TEST_F(MainFormTest, ToolbarCaptionsFollowTheSettingAndTheMenu) {
    WriteProfileFile();
    WriteSetting("Main", "ToolbarText", "1");
    auto form = Start();
    auto* connectButton = Child<QToolButton>(form.get(), "btConnect");
    EXPECT_EQ(connectButton->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
    auto* item = Child<QAction>(form.get(), "mnuShowToolbarButtons");
    EXPECT_TRUE(item->isChecked());
    item->trigger();
    EXPECT_EQ(connectButton->toolButtonStyle(), Qt::ToolButtonIconOnly);
    EXPECT_EQ(Child<QToolButton>(form.get(), "btAnonymous")->toolButtonStyle(), Qt::ToolButtonIconOnly);
    form.reset();
    EXPECT_EQ(platform::IniFile(SettingsPath()).ReadString("Main", "ToolbarText"), "0");
}

// Eight built-in names come first, so L9 is menu entry 8 (zero-based) and Language=10 ticks entry
// 9. Choosing French stores 5 and clears the tick on the extra language.
TEST_F(MainFormTest, ExtraLanguagesOfTheTranslationFileJoinTheMenu) {
    WriteProfileFile();
    {
        std::ofstream sil(folder("data") + "callwright.sil");
        sil << "[Language names - for internal use only!]\n";
        for (int i = 1; i <= 8; ++i)
            sil << "L" << i << "=Builtin" << i << "\n";
        sil << "L9=Klingon\nL10=Dutch\n";
    }
    WriteSetting("Main", "Language", "10");
    auto form = Start();
    auto* menu = Child<QMenu>(form.get(), "mnuLanguage");
    ASSERT_EQ(menu->actions().size(), 10);
    EXPECT_EQ(menu->actions().at(8)->text(), "Klingon");
    EXPECT_TRUE(menu->actions().at(9)->isChecked());
    EXPECT_EQ(form->MainSettings().Language, 10);

    Child<QAction>(form.get(), "mnuFrench")->trigger();
    EXPECT_EQ(form->MainSettings().Language, 5);
    EXPECT_FALSE(menu->actions().at(9)->isChecked());
}

// With no translation file, 12 lies past every known language and the default is kept instead.
TEST_F(MainFormTest, LanguageOutsideTheListKeepsTheDefault) {
    WriteProfileFile();
    WriteSetting("Main", "Language", "12");
    auto form = Start();
    EXPECT_EQ(form->MainSettings().Language, app::DefaultLanguage());
}

// A rate with no menu item of its own, 12000, ticks the 8 kHz item. A missing key ticks 16 kHz.
TEST_F(MainFormTest, SampleRateTicksItsMenuItem) {
    WriteProfileFile();
    const std::pair<const char*, const char*> cases[] = {
        {"44100", "mnu44kHz"}, {"8000", "mnu8kHz"}, {"12000", "mnu8kHz"}, {"", "mnu16kHz"}};
    for (auto [rate, item] : cases) {
        WriteSetting("Sound", "SampleRate", rate);
        // WriteSetting has just stored an empty value, so the key is deleted to test the absent
        // case rather than an empty one.
        if (!*rate) {
            platform::IniFile settings(SettingsPath());
            settings.DeleteKey("Sound", "SampleRate");
            ASSERT_TRUE(settings.SaveAs(SettingsPath()));
        }
        auto form = Start();
        EXPECT_TRUE(Child<QAction>(form.get(), item)->isChecked()) << rate;
    }
}

TEST_F(MainFormTest, DisableFeaturesDisablesConferenceForwardingAndHold) {
    WriteProfileFile();
    WriteSetting("Main", "DisableFeatures", "1");
    auto form = Start();
    for (const char* name : {"btConference", "btDiversion", "btHold"})
        EXPECT_FALSE(Child<QToolButton>(form.get(), name)->isEnabled()) << name;
}

// TimerTimer is called to move queued log lines into the debug memo before it is read.
TEST_F(MainFormTest, TrayIconWithoutATrayLogsAndKeepsTheTaskBar) {
    WriteProfileFile();
    WriteSetting("Main", "ShowSystray", "1");
    WriteSetting("Main", "HideTaskbarIcon", "1");
    auto form = Start();
    form->TimerTimer();
    auto* memo = Child<QPlainTextEdit>(form.get(), "MemoSIP");
    EXPECT_TRUE(memo->toPlainText().contains("Error setting TrayIcon.Visible!")); // offscreen has no tray
    form->showMinimized();
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->isMinimized(); }));
    EXPECT_FALSE(form->InTray()); // without a tray the window could not come back
}

// Stamped lines end in ": text", and the start line is always the memo's first line. With
// debugging off, AddLogLine drops a plain line, but the second argument true still writes it.
TEST_F(MainFormTest, DebugPageShowsTheStartLineFirstAndHonoursDebugEnabled) {
    WriteProfileFile();
    auto form = Start();
    form->LogStamped("first line");
    form->TimerTimer();
    auto* memo = Child<QPlainTextEdit>(form.get(), "MemoSIP");
    QStringList lines = memo->toPlainText().split('\n');
    ASSERT_GE(lines.size(), 2);
    EXPECT_TRUE(lines.at(0).endsWith(": Start of application callwright")) << lines.at(0).toStdString();
    EXPECT_TRUE(lines.last().endsWith(": first line"));

    Child<QAction>(form.get(), "mnuDebugEnabled")->trigger(); // off
    form->AddLogLine("hidden");
    form->AddLogLine("forced", true);
    form->TimerTimer();
    EXPECT_FALSE(memo->toPlainText().contains("hidden"));
    EXPECT_TRUE(memo->toPlainText().endsWith("forced"));
}

// 9000 lines pass the 8192 limit, so the memo is trimmed to somewhere between 4000 and 8192
// blocks. The newest line survives. The first block still starts with "line ", which shows the cut
// fell on a line boundary.
TEST_F(MainFormTest, DebugPageKeepsTheNewerHalfBeyond8192Lines) {
    WriteProfileFile();
    auto form = Start();
    auto* memo = Child<QPlainTextEdit>(form.get(), "MemoSIP");
    for (int i = 0; i < 9000; ++i)
        form->AddLogLine(QString("line %1").arg(i));
    form->TimerTimer();
    EXPECT_LT(memo->blockCount(), 8192);
    EXPECT_GT(memo->blockCount(), 4000);
    EXPECT_TRUE(memo->toPlainText().endsWith("line 8999"));
    EXPECT_TRUE(memo->document()->firstBlock().text().startsWith("line ")); // no cut line left
}

// Text left from an earlier run is gone once the form starts with DebugToFile=1. New lines are
// written with CRLF endings.
TEST_F(MainFormTest, DebugToFileStartsAnEmptiedLogFile) {
    WriteProfileFile();
    WriteSetting("Main", "DebugToFile", "1");
    std::string logPath = folder("data") + "callwright.log";
    std::ofstream(logPath) << "old run\r\n";
    auto form = Start();
    form->AddLogLine("fresh");
    std::ifstream in(logPath);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text.find("old run"), std::string::npos);
    EXPECT_NE(text.find("fresh\r\n"), std::string::npos);
}

// Topics 2 and 5 map to the same number. Every argument of HelpContext takes part in the result,
// so all four must match to reproduce these values.
TEST(WindowRules, HelpTopicsAndContexts) {
    EXPECT_EQ(HelpTopic(1), 1001);
    EXPECT_EQ(HelpTopic(2), 1002);
    EXPECT_EQ(HelpTopic(5), 1002);
    EXPECT_EQ(HelpContext(0, false, 0, 1), 1101);
    EXPECT_EQ(HelpContext(3, false, 0, 7), 1402);
    EXPECT_EQ(HelpContext(5, true, 2, 2), 2302);
}
