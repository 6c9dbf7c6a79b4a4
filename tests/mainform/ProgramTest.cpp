// The real program in a process of its own: a second start handing a call link to the running window,
// the session end (SIGTERM) closing without the question and saving the settings, and the automation
// service's "-i" and "-u".
#include "MainFormFixture.h"

#include "ActivationFile.h"
#include "AtomicFile.h"
#include "CCallwright.h"
#include "InstanceChannel.h"
#include "InstanceLock.h"
#include "PrivateBus.h"
#include "ProgramPath.h"

#include <QComboBox>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>

#include <csignal>
#include <filesystem>

using namespace mainform;

namespace {

class ProgramTest : public MainFormTest {
protected:
    // A copy of the program in a folder of its own, which is then its program and data folder.
    std::string program = folder("bin") + "callwright";

    void SetUp() override {
        ASSERT_TRUE(QFile::copy(QString::fromStdString(platform::ProgramFolder() + "callwright"),
                                QString::fromStdString(program)));
        WriteProfileFile();
        // The copy keeps its data beside itself: a complete profile there, so no wizard waits for a user.
        ASSERT_TRUE(QFile::copy(QString::fromStdString(folder("data") + "korvex.ini"),
                                QString::fromStdString(folder("bin") + "korvex.ini")));
    }

    TStartup StartupOfTheCopy() const {
        TStartup startup = StartupWith();
        startup.DataFolder = folder("bin");
        startup.ResourcesFolder = folder("bin");
        return startup;
    }

    void Launch(QProcess& process, QStringList params, const QString& dataHome = {}) const {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("XDG_DATA_HOME",
                           dataHome.isEmpty() ? QString::fromStdString(folder("xdg-data")) : dataHome);
        environment.insert("XDG_RUNTIME_DIR", QString::fromStdString(folder("run")));
        environment.insert("XDG_CONFIG_HOME", QString::fromStdString(folder("xdg-config")));
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        process.setProcessEnvironment(environment);
        process.start(QString::fromStdString(program), params);
        ASSERT_TRUE(process.waitForStarted(5000));
    }

    static bool Finished(QProcess& process) {
        return QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, 20000);
    }
};

} // namespace

TEST_F(ProgramTest, SecondStartHandsItsCallLinkToTheRunningWindowAndExits) {
    TStartup startup = StartupOfTheCopy();
    InstanceLock lock(startup.RuntimeFolder, program);
    ASSERT_TRUE(lock.IsFirstInstance());
    TMainForm form(startup);
    QSignalSpy connects(&form, &TMainForm::ConnectCommand);
    form.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form.FirstActivationPending(); }));

    QProcess second;
    Launch(second, {"callto://123/"});
    ASSERT_TRUE(Finished(second));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    ASSERT_EQ(connects.count(), 1);
    EXPECT_EQ(connects.at(0).at(0).toString(), "123");
    EXPECT_FALSE(platform::IniFile(startup.MainSettingsPath()).ValueExists("Main", "InterProcess"));
}

TEST_F(ProgramTest, SessionEndClosesWithoutQuestionAndSavesTheSettings) {
    QProcess first;
    Launch(first, {});
    QString socket = InstanceSocketPath(QString::fromStdString(folder("run")), "callwright");
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(socket); }, 20000)); // first activation done
    ::kill(pid_t(first.processId()), SIGTERM);
    ASSERT_TRUE(Finished(first));
    EXPECT_EQ(first.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(first.exitCode(), 0);
    platform::IniFile settings(StartupOfTheCopy().MainSettingsPath());
    EXPECT_EQ(settings.ReadString("Main", "CloseDontAskAgain"), "0"); // written at exit, never asked
    EXPECT_EQ(settings.ReadString("Sound", "SampleRate"), "16000");
}

TEST_F(ProgramTest, InstallAndRemoveSwitchesEndWithoutAWindow) {
    const std::string activationFile = automation::ActivationFilePath(folder("xdg-data"));
    struct Case {
        const char* Switch;
        bool FileAfter;
    };
    // Removing twice: a missing file is no error.
    for (const Case& c : {Case{"-i", true}, Case{"-u", false}, Case{"-u", false}}) {
        SCOPED_TRACE(c.Switch);
        QProcess process;
        Launch(process, {c.Switch});
        ASSERT_TRUE(Finished(process));
        EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
        EXPECT_EQ(std::filesystem::exists(activationFile), c.FileAfter);
    }
    // No window came up: a window saves its settings when it goes.
    EXPECT_FALSE(QFile::exists(QString::fromStdString(StartupOfTheCopy().MainSettingsPath())));

    // The file starts this program, quoted for the bus.
    QProcess install;
    Launch(install, {"-i"});
    ASSERT_TRUE(Finished(install));
    std::string text;
    ASSERT_TRUE(platform::ReadFileContents(activationFile, text));
    EXPECT_EQ(text, automation::ActivationFileText(program));
    EXPECT_NE(text.find("Exec='" + program + "'"), std::string::npos) << text;
}

TEST_F(ProgramTest, InstalledActivationFileLetsTheBusStartTheProgram) {
    QProcess install;
    Launch(install, {"-i"});
    ASSERT_TRUE(Finished(install));
    ASSERT_EQ(install.exitCode(), 0);

    // The bus finds the file below its XDG_DATA_HOME; what it starts inherits its environment.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("XDG_DATA_HOME", QString::fromStdString(folder("xdg-data")));
    environment.insert("XDG_RUNTIME_DIR", QString::fromStdString(folder("run")));
    environment.insert("XDG_CONFIG_HOME", QString::fromStdString(folder("xdg-config")));
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    TPrivateBus bus(root.path(), environment);
    ASSERT_FALSE(bus.Address.isEmpty());
    QDBusConnection client = bus.Connect("client");

    // The first call starts the program and waits for it to take the name.
    QDBusPendingCall count = client.asyncCall(QDBusMessage::createMethodCall(
        automation::ServiceName, automation::ObjectPath, automation::InterfaceName, "GetCallCount"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return count.isFinished(); }, 60000));
    ASSERT_FALSE(count.isError()) << count.error().message().toStdString();
    EXPECT_EQ(count.reply().arguments().value(0).toInt(), 0);

    // Ended as a session end does.
    const uint pid = client.interface()->servicePid(automation::ServiceName);
    ASSERT_NE(pid, 0u);
    ::kill(pid_t(pid), SIGTERM);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return !client.interface()->isServiceRegistered(automation::ServiceName); }, 20000));
}

TEST_F(ProgramTest, InstallSwitchReportsAFolderItCannotWrite) {
    const QString blocked = QString::fromStdString(folder("xdg-data")) + "file";
    QFile(blocked).open(QIODevice::WriteOnly); // a file where the data folder should be
    QProcess process;
    Launch(process, {"-i"}, blocked);
    ASSERT_TRUE(Finished(process));
    EXPECT_EQ(process.exitCode(), 1);
    EXPECT_TRUE(process.readAllStandardError().contains("cannot create"));
}
