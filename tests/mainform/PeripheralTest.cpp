// The window's peripheral parts: the tray icon's menu, the about box, and the help page the build puts
// beside the program.
#include "MainFormFixture.h"

#include "AboutBox.h"
#include "AtomicFile.h"
#include "ErrorReporting.h"
#include "ProgramPath.h"

#include <QAction>
#include <QMenu>
#include <QMessageBox>
#include <QSystemTrayIcon>
#include <QToolButton>

using namespace mainform;

// The tray menu is compared by object names in order, with "-" standing for a separator.
TEST_F(MainFormTest, TrayMenuShowsConnectsHangsUpSwitchesDoNotDisturbAndExits) {
    WriteProfileFile();
    auto form = Start();
    auto* tray = form->findChild<QSystemTrayIcon*>();
    ASSERT_TRUE(tray && tray->contextMenu());
    QStringList items;
    for (QAction* item : tray->contextMenu()->actions())
        items << (item->isSeparator() ? "-" : item->objectName());
    EXPECT_EQ(items, (QStringList{"mnuTrayShow", "mnuConnect", "mnuDisconnect", "mnuDND", "-", "mnuExit"}));

    // The same item as the window's: switching it there switches the button.
    form->findChild<QAction*>("mnuDND")->trigger();
    EXPECT_TRUE(Child<QToolButton>(form.get(), "btDND")->isChecked());

    // Showing from the tray menu brings a minimised window back.
    form->showMinimized();
    form->findChild<QAction*>("mnuTrayShow")->trigger();
    EXPECT_FALSE(form->isMinimized());
}

TEST_F(MainFormTest, AboutBoxNamesVersionDriverAndLibraries) {
    // The about text names the program version, the driver text passed in, the running Qt version,
    // PulseAudio, libsndfile and the licence; with an empty driver text it says none is open.
    const QString text = AboutText("KORVEX 1.0");
    for (const QString& part :
         {QString("Callwright ") + ProgramVersion, QString("Telephony driver: KORVEX 1.0"),
          QString("Qt ") + qVersion(), QString("PulseAudio "), QString("libsndfile"), QString("Licence: ")})
        EXPECT_TRUE(text.contains(part)) << part.toStdString() << "\n" << text.toStdString();
    EXPECT_TRUE(AboutText("").contains("Telephony driver: none open"));

    WriteProfileFile();
    auto form = Start();
    form->findChild<QAction*>("mnuAbout")->trigger();
    auto* about = form->findChild<QMessageBox*>("AboutBox");
    ASSERT_TRUE(about);
    EXPECT_TRUE(about->isVisible());
    // No driver opens in the test, so the box opened from the menu shows the text for an empty
    // driver.
    EXPECT_EQ(about->text(), AboutText(""));
}

TEST(HelpPage, LiesBesideTheProgramWithItsTopics) {
    std::string page;
    // The build puts the manual beside the program; it must hold its title, the two topic ids and
    // the "Calls" heading.
    ASSERT_TRUE(platform::ReadFileContents(platform::ProgramFolder() + "callwright.html", page));
    for (const char* part :
         {"<title>Callwright manual</title>", "id=\"1001\"", "id=\"1002\"", "<h2>Calls</h2>"})
        EXPECT_NE(page.find(part), std::string::npos) << part;
}
