// The window around the device opening, against the scripted CAPI driver: the mode in the status bar,
// the driver's traces on the debug page, and closing and re-opening around standby.
#include "MainFormFixture.h"

#include "PrivateBus.h"
#include "ScriptedCapiDriver.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QPlainTextEdit>

#include <filesystem>

using namespace mainform;

namespace {

class DeviceTest : public MainFormTest {
protected:
    scripted::TScriptedDriver driver{scripted::DriverPath()};

    void PlaceDriverAs(const char* fileName) {
        std::filesystem::create_symlink(scripted::DriverPath(), folder("resources") + fileName);
    }

    std::unique_ptr<TMainForm> StartWith(TStartup startup) {
        auto form = std::make_unique<TMainForm>(std::move(startup));
        form->show();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !form->FirstActivationPending(); }, 5000));
        return form;
    }
};

} // namespace

TEST_F(DeviceTest, DriverTracesReachTheDebugPage) {
    WriteProfileFile();
    PlaceDriverAs("libkorvex.so");
    auto form = Start();
    form->TimerTimer();
    QString page = Child<QPlainTextEdit>(form.get(), "MemoSIP")->toPlainText();
    EXPECT_TRUE(page.contains("OpenDevice (")) << page.toStdString();
}

namespace {

// A bus of the test's own, with a stand-in for logind sending its sleep signal.
class SleepBus : public TPrivateBus {
public:
    explicit SleepBus(const QString& folder) : TPrivateBus(folder), login1(Connect("login1-stand-in")) {
        login1.registerService("org.freedesktop.login1");
    }
    void PrepareForSleep(bool sleeping) {
        auto signal = QDBusMessage::createSignal("/org/freedesktop/login1", "org.freedesktop.login1.Manager",
                                                 "PrepareForSleep");
        signal << sleeping;
        login1.send(signal);
    }

private:
    QDBusConnection login1;
};

} // namespace

TEST_F(DeviceTest, StandbyClosesTheDeviceAndResumeOpensItAgain) {
    WriteProfileFile();
    PlaceDriverAs("libkorvex.so");
    SleepBus bus(root.path());
    ASSERT_FALSE(bus.Address.isEmpty());
    TStartup startup = StartupWith();
    startup.SleepBusAddress = bus.Address.toStdString();
    auto form = StartWith(startup);
    ASSERT_EQ(driver->Calls(scripted::Call::Register), 1);

    bus.PrepareForSleep(true);
    EXPECT_TRUE(QTest::qWaitFor([&] { return driver->Calls(scripted::Call::Release) == 1; }, 5000));
    bus.PrepareForSleep(false);
    EXPECT_TRUE(QTest::qWaitFor([&] { return driver->Calls(scripted::Call::Register) == 2; }, 5000));
    EXPECT_EQ(form->StatusText(), "SIP mode active");
}
