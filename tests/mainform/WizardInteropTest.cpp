// A first start as a new user makes it: no profile file, the wizard opens, the account is entered (by
// hand, or through a preset of "provider.ini") and the window registers at the shared kamailio.
#include "MainFormFixture.h"

#include "TestPeers.h"
#include "WizardForm.h"

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>

#include <filesystem>
#include <fstream>

using namespace mainform;

namespace {
template <class T> T* Find(QWidget* wizard, const char* name) {
    auto* child = wizard->findChild<T*>(name);
    EXPECT_NE(child, nullptr) << name;
    return child;
}
} // namespace

TEST_F(MainFormTest, WizardTakesANewUserFromNoProfileToRegistered) {
    const int kamailio = korvextest::KamailioPort();
    ASSERT_NE(kamailio, 0);
    const std::string server = "127.0.0.1:" + std::to_string(kamailio);
    const std::string profileFile = korvextest::PrepareDataFolder(); // the driver reads it there too
    TStartup startup = StartupWith();
    startup.DataFolder = std::filesystem::path(profileFile).parent_path().string() + "/";
    std::filesystem::create_symlink(korvextest::DriverLibrary(), startup.ResourcesFolder + "libkorvex.so");
    std::ofstream(startup.ResourcesFolder + "provider.ini")
        << "[Test SIP]\nRegistrar=" << server << "\nRealm=" << server
        << "\n[Elsewhere]\nRegistrar=x.example\n";
    wizardDismisser.Enabled = false;

    for (const bool preset : {false, true}) {
        SCOPED_TRACE(preset ? "preset" : "manual entry");
        std::filesystem::remove(profileFile);
        auto form = std::make_unique<TMainForm>(startup);
        bool walked = false;
        // The wizard is modal: it is walked from inside its own event loop.
        QObject::connect(form.get(), &TMainForm::WizardRequested, [&] {
            QTimer::singleShot(0, [&] {
                auto* wizard = qobject_cast<profiles::ui::TWizardForm*>(QApplication::activeModalWidget());
                ASSERT_NE(wizard, nullptr);
                auto* providers = Find<QListWidget>(wizard, "Providers");
                EXPECT_EQ(providers->count(), 3);
                if (preset) {
                    providers->setCurrentRow(0);
                } else {
                    Find<QLineEdit>(wizard, "Proxy")->setText(QString::fromStdString(server));
                    Find<QLineEdit>(wizard, "Realm")->setText(QString::fromStdString(server));
                }
                Find<QPushButton>(wizard, "btProviderForward")->click();
                Find<QLineEdit>(wizard, "UserName")->setText("alice");
                Find<QLineEdit>(wizard, "Password")->setText("alicepw");
                Find<QPushButton>(wizard, "btUserDataForward")->click();
                auto* pages = Find<QStackedWidget>(wizard, "PageControl");
                EXPECT_EQ(pages->currentWidget()->objectName(), "TabSound") << "a fresh installation";
                Find<QPushButton>(wizard, "btSoundForward")->click();
                // The written profile listens on 5060, which another program on this machine may hold.
                QObject::connect(wizard, &QDialog::accepted, [&] {
                    platform::IniFile ini(profileFile);
                    ini.WriteInteger(ini.ReadString("Profile", "Profile"), "LocalPort",
                                     korvextest::FreePort());
                    ini.Save();
                });
                Find<QPushButton>(wizard, "btConfirm")->click();
                walked = true;
            });
        });
        form->show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return form->StatusText().endsWith(" registered"); }, 20000))
            << form->StatusText().toStdString();
        EXPECT_TRUE(walked);
        EXPECT_TRUE(form->StatusText().contains("alice@")) << form->StatusText().toStdString();
    }
}
