// THIDAccess over the scripted HID library: which device is taken, reports read on the reader thread
// and decoded on the test's (main) thread, rings and LEDs written, and devices that go away or cannot
// be read.
#include "HIDAccess.h"
#include "ScriptedHid.h"
#include "TelephoneDescriptors.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>

using namespace devices;

namespace {

// The main thread's queue: tasks the reader posts, run by the test.
class TMainQueue {
public:
    TPostTask Poster() {
        return [this](std::function<void()> task) {
            std::lock_guard lock(mutex);
            tasks.push_back(std::move(task));
            posted.notify_all();
        };
    }
    // Runs tasks until the condition holds (false after a generous bound).
    bool RunUntil(const std::function<bool()>& done) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done()) {
            std::unique_lock lock(mutex);
            if (!posted.wait_until(lock, end, [&] { return !tasks.empty(); }))
                return done();
            auto task = std::move(tasks.front());
            tasks.pop_front();
            lock.unlock();
            task();
        }
        return true;
    }

    // Waits until a task is queued, without running it.
    bool WaitForTask() {
        std::unique_lock lock(mutex);
        return posted.wait_for(lock, std::chrono::seconds(10), [&] { return !tasks.empty(); });
    }
    void RunQueued() {
        std::unique_lock lock(mutex);
        auto queued = std::move(tasks);
        lock.unlock();
        for (auto& task : queued)
            task();
    }

private:
    std::mutex mutex;
    std::condition_variable posted;
    std::deque<std::function<void()>> tasks;
};

class HIDAccessTest : public testing::Test {
protected:
    void SetUp() override {
        scripted_hid_reset();
        std::string error;
        ASSERT_TRUE(THidApi::Load(scripted::HidLibraryPath(), setup.Api, error)) << error;
        setup.Post = queue.Poster();
        setup.WatchHotPlug = false;
    }
    void Plug(const char* path, uint16_t vendor, const wchar_t* product,
              const std::vector<uint8_t>& descriptor) {
        scripted_hid_plug(path, vendor, 1, product, descriptor.data(), descriptor.size());
    }
    void Start(const std::string& microphone) {
        access = std::make_unique<THIDAccess>(setup);
        access->Events.OnHookSwitch = [this](bool off) { events.push_back(off ? "off hook" : "on hook"); };
        access->Events.OnKey = [this](char key) { events.push_back(std::string("key ") + key); };
        access->Events.OnMute = [this] { events.push_back("mute"); };
        access->Events.OnUnplug = [this](const std::string& product) {
            events.push_back("unplugged " + product);
        };
        access->Events.OnPhoneDeviceLoaded = [this] { events.push_back("loaded"); };
        access->Events.OnLog = [this](const std::string& line) { log.push_back(line); };
        access->SetDeviceName(microphone);
    }
    void Send(const char* path, std::vector<uint8_t> report) {
        scripted_hid_send(path, report.data(), report.size());
    }
    bool LogHas(const std::string& text) const {
        return std::any_of(log.begin(), log.end(),
                           [&](const std::string& l) { return l.find(text) != std::string::npos; });
    }

    THIDSetup setup;
    TMainQueue queue;
    std::unique_ptr<THIDAccess> access;
    std::vector<std::string> events;
    std::vector<std::string> log;
};

TEST_F(HIDAccessTest, TakesTheDeviceOfTheMicrophoneAndDecodesItsReportsOnTheMainThread) {
    Plug("/dev/hidraw0", 0x1234, L"Other Headset", telephones::Headset);
    Plug("/dev/hidraw1", telephones::HandsetVendor, L"USB Handset", telephones::Handset);
    Start("USB Handset");
    ASSERT_TRUE(access->HasDevice());
    EXPECT_EQ(access->ProductName(), "USB Handset");
    EXPECT_FALSE(scripted_hid_open("/dev/hidraw0"));

    Send("/dev/hidraw1", {0x01, 0, 0});
    Send("/dev/hidraw1", {0x00, 3, 0});
    EXPECT_TRUE(queue.RunUntil([&] { return events.size() == 2; }));
    EXPECT_EQ(events, (std::vector<std::string>{"off hook", "key 2"}));

    // Ringing goes to the device's ringer; the ring is ended there too.
    EXPECT_TRUE(access->StartRing());
    access->StopRing();
    const auto written = scripted::WrittenReports("/dev/hidraw1");
    ASSERT_GE(written.size(), 2u);
    EXPECT_EQ(written[written.size() - 2], (std::vector<uint8_t>{0, 1}));
    EXPECT_EQ(written.back(), (std::vector<uint8_t>{0, 0}));
    access->StopRing(); // nothing rings: nothing is written (the phone asks every second)
    EXPECT_EQ(scripted::WrittenReports("/dev/hidraw1").size(), written.size());

    // Another microphone: the handset is let go.
    access->SetDeviceName("Built-in Audio");
    EXPECT_FALSE(access->HasDevice());
    EXPECT_FALSE(scripted_hid_open("/dev/hidraw1"));
}

TEST_F(HIDAccessTest, UnplugIsReportedOnceAndAReturningDeviceIsTakenAgain) {
    Plug("/dev/hidraw2", telephones::HandsetVendor, L"USB Handset", telephones::Handset);
    Start("USB Handset");
    ASSERT_TRUE(access->HasDevice());
    scripted_hid_unplug("/dev/hidraw2");
    ASSERT_TRUE(queue.RunUntil([&] { return !access->HasDevice(); }));
    EXPECT_EQ(events, (std::vector<std::string>{"unplugged USB Handset"}));

    Plug("/dev/hidraw2", telephones::HandsetVendor, L"USB Handset", telephones::Handset);
    access->DevicesChanged();
    EXPECT_TRUE(access->HasDevice());
}

TEST_F(HIDAccessTest, DevicesThatCannotBeUsedAreLoggedAndPassedOver) {
    Plug("/dev/hidraw3", telephones::HandsetVendor, L"USB Handset", telephones::Handset);
    scripted_hid_gone_at_open("/dev/hidraw3");
    Plug("/dev/hidraw4", telephones::HandsetVendor, L"USB Handset", {});                 // unreadable
    Plug("/dev/hidraw5", telephones::HandsetVendor, L"USB Handset", {0x05, 0x0B, 0xC0}); // faulty
    Start("USB Handset");
    EXPECT_FALSE(access->HasDevice());
    EXPECT_TRUE(LogHas("(/dev/hidraw3) cannot be opened")) << testing::PrintToString(log);
    EXPECT_TRUE(LogHas("report descriptor of USB Handset cannot be read"));
    EXPECT_TRUE(LogHas("is faulty (end of a collection that was not opened)"));
    for (const char* path : {"/dev/hidraw3", "/dev/hidraw4", "/dev/hidraw5"})
        EXPECT_FALSE(scripted_hid_open(path)) << path;
}

TEST_F(HIDAccessTest, HeadsetMakersHeadsetGoesThroughItsDeviceObject) {
    Plug("/dev/hidraw6", HeadsetMakerVendor, L"Blackwire 3220 Series", telephones::Headset);
    Start("Microphone (Plantronics Blackwire 3220 Series)");
    ASSERT_TRUE(access->HasDevice());
    EXPECT_EQ(events, (std::vector<std::string>{"loaded"}));
    // Talk toggles the hook; mute reaches the phone; the ringer is the headset's.
    Send("/dev/hidraw6", {1, 0x01});
    Send("/dev/hidraw6", {1, 0x02});
    Send("/dev/hidraw6", {1, 0x01});
    EXPECT_TRUE(queue.RunUntil([&] { return events.size() == 4; }));
    EXPECT_EQ(events, (std::vector<std::string>{"loaded", "off hook", "mute", "on hook"}));
    EXPECT_TRUE(access->StartRing());
    EXPECT_EQ(scripted::WrittenReports("/dev/hidraw6").back(), (std::vector<uint8_t>{3, 1}));
    // The call's audio on the headset: the off-hook LED (the headset's audio link) lights.
    access->AudioDeviceInUse(true, "Blackwire 3220 Series", false);
    EXPECT_EQ(scripted::WrittenReports("/dev/hidraw6").back()[1] & 0x01, 0x01);
}

TEST_F(HIDAccessTest, ReportsOfADeviceLetGoAreDropped) {
    Plug("/dev/hidraw7", telephones::HandsetVendor, L"USB Handset", telephones::Handset);
    Start("USB Handset");
    Send("/dev/hidraw7", {0x01, 0, 0});
    // Read and handed over, but the device is let go before the main thread gets to it.
    ASSERT_TRUE(queue.WaitForTask());
    EXPECT_EQ(scripted_hid_pending_input("/dev/hidraw7"), 0u);
    access->ReleaseDevices();
    queue.RunQueued();
    EXPECT_TRUE(events.empty());
}

} // namespace
