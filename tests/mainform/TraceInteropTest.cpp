// The debug page with the real SIP driver registered at the shared kamailio: switched on while the
// program runs, the driver's SIP trace of a call shows at once, decoded into its lines.
#include "MainFormFixture.h"

#include "TestPeers.h"

#include <QAction>
#include <QComboBox>
#include <QPlainTextEdit>

#include <filesystem>

using namespace mainform;

TEST_F(MainFormTest, SipTraceOfARealCallShowsOnceDebugIsSwitchedOn) {
    const int kamailio = korvextest::KamailioPort();
    ASSERT_NE(kamailio, 0);
    // The driver reads its profile from the process's data folder: the window shares it.
    korvextest::WriteProfile(korvextest::MakeProfile("alice", "alicepw", kamailio));
    TStartup startup = StartupWith();
    startup.DataFolder = std::filesystem::path(korvextest::PrepareDataFolder()).parent_path().string() + "/";
    std::filesystem::create_symlink(korvextest::DriverLibrary(), startup.ResourcesFolder + "libkorvex.so");
    platform::IniFile settings;
    settings.WriteString("Main", "DebugEnabled", "0"); // the driver is told at the opening: no trace
    ASSERT_TRUE(settings.SaveAs(startup.MainSettingsPath()));

    auto form = std::make_unique<TMainForm>(startup);
    form->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->StatusText().endsWith(" registered"); }, 20000))
        << form->StatusText().toStdString();
    auto* page = Child<QPlainTextEdit>(form.get(), "MemoSIP");
    auto pageHas = [&](const QString& text) {
        return QTest::qWaitFor(
            [&] {
                form->TimerTimer();
                return page->toPlainText().contains(text);
            },
            20000);
    };

    form->findChild<QAction*>("mnuDebugEnabled")->trigger();
    Child<QComboBox>(form.get(), "cbNumber")->setEditText("nobody");
    form->btConnectClick();
    // The request sent (again with the credentials kamailio asked for) and its final answer, each
    // under its stamped direction line.
    EXPECT_TRUE(pageHas(": T: \nINVITE sip:nobody@")) << page->toPlainText().toStdString();
    EXPECT_TRUE(pageHas("Proxy-Authorization: Digest")) << page->toPlainText().toStdString();
    EXPECT_TRUE(pageHas(": R: \nSIP/2.0 404 Not Found")) << page->toPlainText().toStdString();
    // The refusal is told in the status bar, not only on the debug page.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return form->StatusText().startsWith("Call to nobody not connected: "); }, 20000))
        << form->StatusText().toStdString();
}
