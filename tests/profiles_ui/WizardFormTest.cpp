// The configuration wizard on the offscreen platform with real preset and profile files, and its
// sign-up hand-back driven by a real HTTP request on loopback.
#include "WizardForm.h"
#include "IniFile.h"
#include "PasswordScrambler.h"
#include "SignupServer.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <fstream>

using namespace profiles::ui;

// Each test gets a fresh temporary folder that holds the profile file, the preset file and the
// data folder; its wizard's browser opener only records the address.
class WizardFormTest : public ::testing::Test {
protected:
    QTemporaryDir root;
    QString opened; // the address given to the browser

    std::string path(const char* name) const { return root.filePath(name).toStdString(); }
    // The temporary ofstream is flushed and closed at the end of the statement, before Make reads
    // the file.
    void WritePresets(const std::string& text) const { std::ofstream(path("provider.ini")) << text; }

    // OpenUrl stores the address in opened and returns true, so sign-up is checked without
    // starting a browser.
    std::unique_ptr<TWizardForm> Make() {
        TWizardSetup setup;
        setup.ProfileFilePath = path("korvex.ini");
        setup.PresetFilePath = path("provider.ini");
        setup.DataFolder = root.path().toStdString() + "/";
        setup.ProductName = "Callwright";
        setup.OpenUrl = [this](const QString& url) {
            opened = url;
            return true;
        };
        return std::make_unique<TWizardForm>(std::move(setup));
    }

    // EXPECT is used because ASSERT cannot be used in a function that returns a value; a missing
    // child is reported by name.
    template <class T> static T* Child(QWidget* form, const char* name) {
        auto* child = form->findChild<T*>(name);
        EXPECT_NE(child, nullptr) << name;
        return child;
    }
    // The object name of the stacked widget's current page tells which wizard step is shown.
    static QString Page(QWidget* form) {
        return Child<QStackedWidget>(form, "PageControl")->currentWidget()->objectName();
    }
    static void Type(QWidget* form, const char* name, const QString& text) {
        Child<QLineEdit>(form, name)->setText(text);
    }
    static void Click(QWidget* form, const char* name) { Child<QPushButton>(form, name)->click(); }
};

TEST_F(WizardFormTest, OffersTheFirstSixPresetsAndTheManualEntry) {
    std::string presets;
    // Eight presets, P1 to P8, each with its own registrar sip<i>.example.
    for (int i = 1; i <= 8; ++i)
        presets += "[P" + std::to_string(i) + "]\nRegistrar=sip" + std::to_string(i) + ".example\n";
    WritePresets(presets);
    auto form = Make();
    auto* list = Child<QListWidget>(form.get(), "Providers");
    // Six presets plus the manual entry make 7 lines; the manual entry is the last line, row 6,
    // and is selected at the start.
    ASSERT_EQ(list->count(), 7);
    EXPECT_EQ(list->item(5)->text(), "P6");
    EXPECT_EQ(list->currentRow(), 6) << "the manual entry";
    EXPECT_EQ(Page(form.get()), "TabProvider");
    EXPECT_FALSE(Child<QLineEdit>(form.get(), "Proxy")->isReadOnly());
    // Row 2 is P3, so the proxy becomes sip3.example and can no longer be edited.
    list->setCurrentRow(2);
    EXPECT_EQ(Child<QLineEdit>(form.get(), "Proxy")->text(), "sip3.example");
    EXPECT_TRUE(Child<QLineEdit>(form.get(), "Proxy")->isReadOnly());
}

TEST_F(WizardFormTest, SinglePresetStartsAtTheUserDataAndEmptyUserNameStays) {
    WritePresets(
        "[Only]\nRegistrar=sip.only.example\nRealm=only.example\nHideAuthName=1\nPhoneNumberAccount=1\n");
    auto form = Make();
    // The form is shown because isVisible is false for every widget of a hidden window.
    form->show();
    EXPECT_EQ(Page(form.get()), "TabUserData");
    EXPECT_FALSE(Child<QPushButton>(form.get(), "btUserDataBackward")->isVisible());
    EXPECT_FALSE(Child<QLineEdit>(form.get(), "AuthName")->isVisible());
    // A blank user name is refused: the page stays and a message is shown.
    Type(form.get(), "UserName", "   ");
    Click(form.get(), "btUserDataForward");
    EXPECT_EQ(Page(form.get()), "TabUserData");
    EXPECT_FALSE(Child<QLabel>(form.get(), "lblMessage")->text().isEmpty());
    Type(form.get(), "UserName", " 0301234 ");
    EXPECT_EQ(Child<QLabel>(form.get(), "CompleteUserName")->text(), "0301234@only.example");
}

TEST_F(WizardFormTest, ManualEntryIsWrittenAsConfirmedAndTheNameProfileBecomesSettings) {
    // No preset file is written, so the wizard starts with the manual entry.
    auto form = Make();
    form->show();
    // The blanks around the proxy are dropped; the trimmed address appears in the account and in
    // the suggested profile name.
    Type(form.get(), "Proxy", " 127.0.0.1:5070 ");
    Click(form.get(), "btProviderForward");
    Type(form.get(), "UserName", "anna");
    Type(form.get(), "Password", "secret");
    Click(form.get(), "btUserDataForward");
    ASSERT_EQ(Page(form.get()), "TabConfirm") << "no sound page without sound devices";
    EXPECT_EQ(Child<QLabel>(form.get(), "CreatedAccount")->text(), "anna@127.0.0.1:5070");
    EXPECT_EQ(Child<QLineEdit>(form.get(), "edtProfileName")->text(), "127.0.0.1:5070");
    // The name "Profile" clashes with the selection section, so the profile is stored as
    // "Settings" and the [Profile] section's Profile key names it.
    Type(form.get(), "edtProfileName", "Profile");
    Click(form.get(), "btConfirm");
    EXPECT_EQ(form->result(), QDialog::Accepted);
    platform::IniFile ini(path("korvex.ini"));
    EXPECT_EQ(ini.ReadString("Profile", "Profile"), "Settings");
    EXPECT_EQ(ini.ReadString("Settings", "Gateway"), "127.0.0.1:5070");
    // The password is stored scrambled under PWD, and unscrambling gives back the typed text.
    EXPECT_EQ(profiles::UnscramblePassword(ini.ReadString("Settings", "PWD")), "secret");
    // The read defaults to false, so true proves that Register was written.
    EXPECT_TRUE(ini.ReadBool("Settings", "Register", false));
}

TEST_F(WizardFormTest, SignupHandBackFillsTheAccountAndMovesOn) {
    // Join has a sign-up address and LowCPU=1; a second preset, Other, keeps the wizard on the
    // provider page.
    WritePresets("[Join]\nRegistrar=sip.join.example\nRealm=join.example\nLowCPU=1\n"
                 "SignupURL=https://join.example/signup\n[Other]\nRegistrar=other.example\n");
    auto form = Make();
    form->show();
    Child<QListWidget>(form.get(), "Providers")->setCurrentRow(0);
    auto* signup = Child<QPushButton>(form.get(), "btSignup");
    ASSERT_TRUE(signup->isVisible());
    // The click hands Join's SignupURL to OpenUrl and starts the local server checked below.
    signup->click();
    EXPECT_EQ(opened, "https://join.example/signup");
    const TSignupServer& server = form->SignupServer();
    ASSERT_TRUE(server.IsListening());

    // Another request first: answered 404, nothing taken.
    auto request = [&](const QByteArray& target) {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, server.Port());
        EXPECT_TRUE(socket.waitForConnected(10000));
        socket.write("GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
        QByteArray answer;
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                answer += socket.readAll();
                return socket.state() == QAbstractSocket::UnconnectedState || answer.contains("\r\n\r\n");
            },
            10000));
        return answer;
    };
    // A request for another path gets 404 and leaves the wizard on the provider page.
    EXPECT_TRUE(request("/favicon.ico").startsWith("HTTP/1.1 404"));
    EXPECT_EQ(Page(form.get()), "TabProvider");
    // The register request is also answered 404, yet its query is taken: server1 becomes the
    // proxy, and username and password the account.
    EXPECT_TRUE(request("/register?server1=a&username=b&password=c").startsWith("HTTP/1.1 404"));
    // The move to the confirm page can come after the answer, so the test waits for it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return Page(form.get()) == "TabConfirm"; }, 10000));
    EXPECT_FALSE(server.IsListening());
    EXPECT_EQ(Child<QLineEdit>(form.get(), "Proxy")->text(), "a");
    // The hand-back leaves Realm empty; the preset's join.example is not kept.
    EXPECT_EQ(Child<QLineEdit>(form.get(), "Realm")->text(), "");
    EXPECT_EQ(Child<QLabel>(form.get(), "CreatedAccount")->text(), "b@a");
    Click(form.get(), "btConfirm");
    // The profile is stored under the hand-back's server name, "a".
    platform::IniFile ini(path("korvex.ini"));
    EXPECT_EQ(ini.ReadString("a", "UserName"), "b");
    EXPECT_EQ(profiles::UnscramblePassword(ini.ReadString("a", "PWD")), "c");
    // The codec list is the regular one, even though the preset sets LowCPU=1.
    EXPECT_EQ(ini.ReadString("a", "Codecs"), "107,8,0,2,3,97,110,111,9,-112,-113,-114")
        << "not the low-CPU list";
    EXPECT_FALSE(ini.ValueExists("a", "EchoOffset"));
}

TEST_F(WizardFormTest, ExistingConfigurationCompletesTheSelectedProfile) {
    WritePresets("[First]\nRegistrar=first.example\n");
    // An existing file that selects Home, whose profile has only a gateway.
    std::ofstream(path("korvex.ini")) << "[Profile]\nProfile=Home\n[Home]\nGateway=pbx.local\n";
    auto form = Make();
    // Prepared before it is shown, the wizard opens at the user data with no way back to the
    // provider page.
    form->PrepareExistingConfiguration();
    form->show();
    EXPECT_EQ(Page(form.get()), "TabUserData");
    EXPECT_FALSE(Child<QPushButton>(form.get(), "btUserDataBackward")->isVisible());
    Type(form.get(), "UserName", "anna");
    Click(form.get(), "btUserDataForward");
    Click(form.get(), "btConfirm");
    platform::IniFile ini(path("korvex.ini"));
    EXPECT_EQ(ini.ReadString("Home", "UserName"), "anna");
    EXPECT_EQ(ini.ReadString("Home", "Gateway"), "pbx.local");
    // Only [Profile] and [Home] remain, so completing Home adds no new profile section.
    EXPECT_EQ(ini.ReadSections().size(), 2u);
}
