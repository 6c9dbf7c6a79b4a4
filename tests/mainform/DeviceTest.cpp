// Device opening against the scripted CAPI driver: the order of library candidates, the mode texts,
// the developer's driver path, and re-opening.
#include "MainFormFixture.h"

#include "DeviceChoice.h"
#include "ScriptedCapiDriver.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QPlainTextEdit>
#include <QProcess>

#include <array>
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

TEST_F(DeviceTest, SipDriverFromTheResourcesFolderComesFirst) {
    WriteProfileFile();
    PlaceDriverAs("libkorvex.so");
    PlaceDriverAs("libcapi2032.so");
    auto form = Start();
    EXPECT_EQ(form->StatusText(), "SIP mode active");
    EXPECT_EQ(driver->Calls(scripted::Call::Register), 1);
}

TEST_F(DeviceTest, IsdnAdapterAloneGivesCapiMode) {
    WriteProfileFile();
    PlaceDriverAs("libcapi2032.so");
    auto form = Start();
    EXPECT_EQ(form->StatusText(), "CAPI mode active");
}

TEST_F(DeviceTest, DriverThatCannotRegisterFallsBackAndThenFails) {
    WriteProfileFile();
    PlaceDriverAs("libkorvex.so");
    driver->SetRegisterResult(0x1008, 0); // both candidates are the same scripted library here
    auto form = Start();
    EXPECT_EQ(form->StatusText(), "error opening device");
    EXPECT_EQ(driver->Calls(scripted::Call::Register), 1); // the adapter is missing: nothing else loads
    // The window stays usable and the next opening can succeed.
    driver->SetRegisterResult(0, 1);
    form->OpenDevice();
    EXPECT_EQ(form->StatusText(), "SIP mode active");
}

TEST_F(DeviceTest, DeveloperDriverPathMustBeAbsolute) {
    WriteProfileFile();
    TStartup startup = StartupWith();
    startup.DriverOverride = scripted::DriverPath();
    EXPECT_EQ(StartWith(startup)->StatusText(), "SIP mode active");

    EXPECT_EQ(DriverCandidates("/res/", "relative/libkorvex.so").front(), "/res/libkorvex.so");
    EXPECT_EQ(DriverCandidates("/res/", "").back(), "/res/libcapi2032.so");
    EXPECT_TRUE(IsIsdnAdapter("/x/LibCapi2032.SO"));
    EXPECT_FALSE(IsIsdnAdapter("/x/libkorvex.so"));
}

TEST_F(DeviceTest, OpeningAgainClosesFirstAndRegistersAnew) {
    WriteProfileFile();
    PlaceDriverAs("libkorvex.so");
    auto form = Start();
    form->OpenDevice();
    EXPECT_EQ(form->StatusText(), "SIP mode active");
    EXPECT_EQ(driver->Calls(scripted::Call::Release), 1);
    EXPECT_EQ(driver->Calls(scripted::Call::Register), 2);
}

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
class SleepBus {
public:
    explicit SleepBus(const QString& folder) {
        daemon.start("dbus-daemon", {"--session", "--nofork", "--nopidfile", "--print-address=1",
                                     "--address=unix:path=" + folder + "/bus"});
        daemon.setReadChannel(QProcess::StandardOutput);
        while (!daemon.canReadLine() && daemon.waitForReadyRead(5000)) {
        }
        Address = QString::fromUtf8(daemon.readLine()).trimmed();
        login1 = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(Address, "login1-stand-in"));
        login1->registerService("org.freedesktop.login1");
    }
    ~SleepBus() {
        login1.reset();
        QDBusConnection::disconnectFromBus("login1-stand-in");
        daemon.terminate();
        daemon.waitForFinished(3000);
    }
    void PrepareForSleep(bool sleeping) {
        auto signal = QDBusMessage::createSignal("/org/freedesktop/login1", "org.freedesktop.login1.Manager",
                                                 "PrepareForSleep");
        signal << sleeping;
        login1->send(signal);
    }
    QString Address;

private:
    QProcess daemon;
    std::unique_ptr<QDBusConnection> login1;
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

TEST_F(DeviceTest, StartUpRequestsFollowTheOpeningInOrder) {
    WriteProfileFile();
    WriteSetting("Main", "DebugEnabled", "1");
    WriteSetting("Sound", "SampleRate", "32000");
    PlaceDriverAs("libkorvex.so");
    driver->SetManufacturer("KORVEX SIP");
    std::array<uint8_t, 64> twoControllers{};
    twoControllers[0] = 2;
    driver->SetProfile(0, twoControllers);
    std::array<uint8_t, 64> supplementaryServices{};
    supplementaryServices[4] = 0x10;
    driver->SetProfile(1, supplementaryServices);
    auto form = Start();

    // LISTEN_REQ: controller, info mask, CIP mask. Manufacturer: controller, "KORV", function, data.
    // FACILITY_REQ: controller, selector, parameter.
    struct Seen {
        uint8_t Command;
        uint32_t Controller;
        std::vector<uint8_t> Rest;
        bool operator==(const Seen&) const = default;
    };
    std::vector<Seen> seen;
    for (const auto& put : driver->Puts()) {
        const uint8_t command = scripted::CommandOf(put);
        if (command == 0x05)
            seen.push_back({command, scripted::DwordAt(put, 8), {put.begin() + 12, put.begin() + 20}});
        else if (command == 0xFF || command == 0x80)
            seen.push_back({command, scripted::DwordAt(put, 8), {put.begin() + 12, put.end()}});
    }
    // Cause, display, user-user, progression, early B3; telephony.
    const std::vector<uint8_t> listen = {0x1D, 0x02, 0, 0, 0x12, 0x00, 0x01, 0x00};
    const std::vector<uint8_t> traceOn = {'K', 'O', 'R', 'V', 0, 1};
    const std::vector<uint8_t> rate32k = {'K', 'O', 'R', 'V', 5, 3, 0x00, 0x7D, 0};
    // Supplementary services, function 0 (get supported services) with no data.
    const std::vector<uint8_t> supportedServices = {3, 0, 3, 0, 0, 0};
    EXPECT_EQ(seen, (std::vector<Seen>{{0xFF, 1, traceOn},
                                       {0x05, 1, listen},
                                       {0x05, 2, listen},
                                       {0xFF, 1, rate32k},
                                       {0x80, 1, supportedServices}}));
}
