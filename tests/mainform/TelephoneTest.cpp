// A scripted USB telephone on the test sound server's microphone ("CW-USB-Headset" is its card's
// product name) drives the window's calls: the headset's hook answers a ringing call and hangs it up;
// the handset's keypad dials; unplugging it mid-call leaves the call alone.
#include "CallEventsFixture.h"

#include "ScriptedHid.h"
#include "TelephoneDescriptors.h"

#include <QComboBox>
#include <QToolButton>

namespace {

class TelephoneTest : public CallEventsTest {
protected:
    void SetUp() override {
        CallEventsTest::SetUp();
        scripted_hid_reset();
        hidLibrary = scripted::HidLibraryPath();
    }
    void Plug(const char* path, uint16_t vendor, const std::vector<uint8_t>& descriptor) {
        scripted_hid_plug(path, vendor, 1, L"CW-USB-Headset", descriptor.data(), descriptor.size());
    }
    static void Send(const char* path, std::vector<uint8_t> report) {
        scripted_hid_send(path, report.data(), report.size());
    }
    static bool WrittenLast(const char* path, const std::vector<uint8_t>& report) {
        return QTest::qWaitFor([&] { return scripted::WrittenReports(path).back() == report; }, 5000);
    }
};

TEST_F(TelephoneTest, HeadsetHookAnswersTheRingingCallAndHangsItUp) {
    constexpr const char* headset = "/dev/hidraw-headset";
    Plug(headset, telephones::HeadsetVendor, telephones::Headset);
    StartOpened();
    ASSERT_TRUE(scripted_hid_open(headset));

    Offer(0x101, "555");
    ASSERT_TRUE(WaitForRows({"555"}));
    EXPECT_TRUE(WrittenLast(headset, {3, 1})); // the headset's ringer rings

    Send(headset, {1, 0x01}); // off hook
    ASSERT_TRUE(QTest::qWaitFor([&] { return Responses(0x101) == std::vector<int>{0}; }, 5000));
    Active(0x101);
    B3Active(0x10101);
    auto* speaker = Child<QToolButton>(form.get(), "btSpeaker");
    ASSERT_TRUE(QTest::qWaitFor([&] { return speaker->isChecked(); }, 5000));
    EXPECT_TRUE(WaitForLog("HID: using CW-USB-Headset"));

    // The headset answers the opened audio link with a hook report of its own: not the user's.
    Send(headset, {1, 0x01});
    QTest::qWait(300);
    EXPECT_TRUE(Puts(0x84, 0x80).empty() && Puts(0x04, 0x80).empty());
    Send(headset, {1, 0x01}); // on hook
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return !Puts(0x84, 0x80).empty() || !Puts(0x04, 0x80).empty(); }, 5000));
    Clear(0x101);
    EXPECT_TRUE(WaitForRows({}));
}

TEST_F(TelephoneTest, HandsetKeypadDialsAndUnplugMidCallKeepsTheCall) {
    constexpr const char* handset = "/dev/hidraw-handset";
    Plug(handset, telephones::HandsetVendor, telephones::Handset);
    NumberDialledCalls();
    StartOpened();
    auto* number = Child<QComboBox>(form.get(), "cbNumber");

    for (const uint8_t key : {6, 1, 12}) // 5, 0, #
        Send(handset, {0, key, 0});
    ASSERT_TRUE(QTest::qWaitFor([&] { return number->currentText() == "50#"; }, 5000))
        << number->currentText().toStdString();

    Send(handset, {0x01, 0, 0}); // off hook: dials the number box
    ASSERT_TRUE(QTest::qWaitFor([&] { return Puts(0x02, 0x80).size() == 1; }, 5000));
    Active(0x101);
    B3Active(0x10101);
    ASSERT_TRUE(WaitForRows({"50#"}));

    scripted_hid_unplug(handset);
    EXPECT_TRUE(WaitForLog("USB telephone unplugged: CW-USB-Headset"));
    EXPECT_TRUE(Puts(0x84, 0x80).empty() && Puts(0x04, 0x80).empty());
    EXPECT_EQ(Captions(), QStringList{"50#"});

    Clear(0x101);
    EXPECT_TRUE(WaitForRows({}));
}

} // namespace
