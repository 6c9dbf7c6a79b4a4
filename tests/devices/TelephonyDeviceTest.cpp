// The decoding of the scripted telephones' input reports into events, and the LED and ringer reports
// written back, as tables of report sequences and the events they give.
#include "TelephonyDevice.h"
#include "TelephoneDescriptors.h"

#include <gtest/gtest.h>

using namespace devices;

namespace {

// A telephony device over a descriptor whose events and written reports are kept as text.
struct TTrace {
    std::vector<std::string> events;
    std::vector<std::vector<uint8_t>> written;
    THIDEvents hid;
    std::unique_ptr<TTelephonyDevice> device;

    TTrace(const std::vector<uint8_t>& descriptor, uint16_t vendor) {
        THidReportMap map;
        std::string error;
        EXPECT_TRUE(ParseReportDescriptor(descriptor.data(), descriptor.size(), map, error)) << error;
        hid.OnHookSwitch = [this](bool off) { events.push_back(off ? "off hook" : "on hook"); };
        hid.OnKey = [this](char key) { events.push_back(std::string("key ") + key); };
        hid.OnLeftRight = [this](bool left) { events.push_back(left ? "left" : "right"); };
        hid.OnUpDown = [this](bool up) { events.push_back(up ? "up" : "down"); };
        hid.OnMute = [this] { events.push_back("mute"); };
        hid.OnVolumeIncrement = [this] { events.push_back("louder"); };
        hid.OnVolumeDecrement = [this] { events.push_back("softer"); };
        hid.OnVoiceMail = [this] { events.push_back("voice mail"); };
        hid.OnFlash = [this] { events.push_back("flash"); };
        hid.OnRedial = [this] { events.push_back("redial"); };
        hid.OnLog = [this](const std::string& line) { events.push_back("log: " + line); };
        device = std::make_unique<TTelephonyDevice>(std::move(map), vendor, hid,
                                                    [this](const std::vector<uint8_t>& r) {
                                                        written.push_back(r);
                                                        return true;
                                                    });
    }
    void Send(std::vector<uint8_t> report) { device->Input(report.data(), report.size()); }
};

struct TDecodeCase {
    const char* name;
    const std::vector<uint8_t>* descriptor;
    uint16_t vendor;
    int keyMapping;
    std::vector<std::vector<uint8_t>> reports;
    std::vector<std::string> events;
};

class DecodeTest : public testing::TestWithParam<TDecodeCase> {};

TEST_P(DecodeTest, ReportsGiveTheirEvents) {
    const TDecodeCase& c = GetParam();
    TTrace trace(*c.descriptor, c.vendor);
    trace.device->SetKeyMapping(c.keyMapping);
    for (const auto& report : c.reports)
        trace.Send(report);
    EXPECT_EQ(trace.events, c.events);
}

using telephones::Handset;
using telephones::Headset;
using telephones::LevelHandset;

INSTANTIATE_TEST_SUITE_P(
    Telephones, DecodeTest,
    testing::Values(
        // Headset with an off-hook LED: the hook counts only when the first data octet is 1 or 9.
        TDecodeCase{"HeadsetHookToggles",
                    &Headset,
                    telephones::HeadsetVendor,
                    0,
                    {{1, 0x01}, {1, 0x00}, {1, 0x01}},
                    {"off hook", "on hook"}},
        TDecodeCase{
            "HeadsetHookWithMuteIsNotCounted", &Headset, telephones::HeadsetVendor, 0, {{1, 0x03}}, {"mute"}},
        TDecodeCase{"HeadsetConsumerKeys",
                    &Headset,
                    telephones::HeadsetVendor,
                    0,
                    {{2, 0x01}, {2, 0x02}, {2, 0x04}, {2, 0x00}},
                    {"louder", "softer", "mute"}},
        TDecodeCase{"VendorWithOwnVolumeKeepsItsVolumeKeys",
                    &Headset,
                    OwnVolumeVendor,
                    0,
                    {{2, 0x01}, {2, 0x02}},
                    {}},
        // Handset without LEDs: each hook report toggles; two in a row end on hook.
        TDecodeCase{"HandsetHookTwiceEndsOnHook",
                    &Handset,
                    telephones::HandsetVendor,
                    0,
                    {{0x01, 0, 0}, {0x01, 0, 0}},
                    {"off hook", "on hook"}},
        TDecodeCase{"HandsetKeypad",
                    &Handset,
                    telephones::HandsetVendor,
                    0,
                    {{0, 1, 0}, {0, 6, 0}, {0, 10, 0}, {0, 11, 0}, {0, 12, 0}, {0, 0, 0}, {0, 13, 0}},
                    {"key 0", "key 5", "key 9", "key *", "key #"}},
        TDecodeCase{"HandsetFlashRedialVoiceMailVolume",
                    &Handset,
                    telephones::HandsetVendor,
                    0,
                    {{0x04, 0, 0}, {0x10, 0, 0}, {0x20, 0, 0}, {0, 0, 0x01}, {0, 0, 0x02}},
                    {"flash", "redial", "voice mail", "louder", "softer"}},
        TDecodeCase{"AlternateMappingWalksTheNumberList",
                    &Handset,
                    telephones::HandsetVendor,
                    1,
                    {{0x04, 0, 0}, {0x10, 0, 0}},
                    {"left", "up"}},
        // Line busy tone: on hook only while off hook, on line, with 10 in the first data octet.
        TDecodeCase{"LineBusyToneHangsUpOnlyWhenOnLine",
                    &Handset,
                    telephones::HandsetVendor,
                    0,
                    {{0x0A, 0, 0}, {0x01, 0, 0}, {0x02, 0, 0}, {0x0A, 0, 0}},
                    {"off hook", "on hook"}},
        // Level: off hook while the bit is set, on hook only with an empty report.
        TDecodeCase{"LevelHookLatches",
                    &LevelHandset,
                    telephones::LevelVendor,
                    0,
                    {{0x01}, {0x01}, {0x00}, {0x00}, {0x01}},
                    {"off hook", "on hook", "off hook"}},
        TDecodeCase{"LevelReportsOfAnotherVendorToggle",
                    &LevelHandset,
                    0x1234,
                    0,
                    {{0x01}, {0x01}, {0x00}},
                    {"off hook", "on hook"}},
        // Lengths the descriptor does not give: decoded as far as they go, said once.
        TDecodeCase{"ShortAndLongReports",
                    &Handset,
                    telephones::HandsetVendor,
                    0,
                    {{0x00, 6}, {0x00, 6, 0, 0, 0}},
                    {"log: HID: input report 0 of 2 bytes, the descriptor says 3", "key 5", "key 5"}},
        TDecodeCase{"EmptyReport",
                    &Headset,
                    telephones::HeadsetVendor,
                    0,
                    {{}, {1}},
                    {"log: HID: input report 1 of 0 bytes, the descriptor says 1"}}),
    [](const testing::TestParamInfo<TDecodeCase>& info) { return std::string(info.param.name); });

TEST(HookSuppression, TheDevicesEchoOfAnOpenedStreamIsSwallowedUntilReportOne) {
    TTrace trace(Headset, telephones::HeadsetVendor);
    trace.device->InUse(true, false, false); // the call's speaker opened on the headset
    EXPECT_TRUE(trace.device->SuppressHook());
    EXPECT_TRUE(trace.device->OffHook());
    trace.Send({1, 0x01});
    EXPECT_FALSE(trace.device->SuppressHook());
    trace.Send({1, 0x01}); // now the user's own press: on hook
    EXPECT_EQ(trace.events, (std::vector<std::string>{"on hook"}));
}

// LED page report of the headset: report 1, bits off-hook, mute, ring, microphone, on-line, off-line.
std::vector<uint8_t> Leds(bool offHook, bool microphone, bool onLine, bool offLine) {
    return {1, uint8_t(offHook | microphone << 3 | onLine << 4 | offLine << 5)};
}

TEST(HookSuppression, ADeviceWithoutReportIdsIsHeardAgainAfterOneSwallowedReport) {
    TTrace trace(Handset, telephones::HandsetVendor);
    trace.device->InUse(true, true, false); // the ring tone on the handset's own speaker
    trace.Send({0x01, 0, 0});
    trace.Send({0x01, 0, 0});
    EXPECT_EQ(trace.events, (std::vector<std::string>{"on hook"}));
}

TEST(OutputReports, HeadsetLedsFollowTheStreamsAndKeepEachOther) {
    TTrace trace(Headset, telephones::HeadsetVendor);
    trace.device->ResetOutputs();
    // Ringer off, off-hook off, microphone on, on-line off, off-line on.
    EXPECT_EQ(trace.written,
              (std::vector<std::vector<uint8_t>>{
                  {3, 0}, Leds(0, 0, 0, 0), Leds(0, 1, 0, 0), Leds(0, 1, 0, 0), Leds(0, 1, 0, 1)}));
    trace.written.clear();
    trace.device->InUse(true, false, false); // speaker
    trace.device->InUse(true, false, true);  // microphone: its LED goes out while it is in use
    EXPECT_EQ(trace.written, (std::vector<std::vector<uint8_t>>{Leds(1, 1, 0, 1), Leds(1, 1, 1, 1),
                                                                Leds(1, 1, 1, 0), Leds(1, 0, 1, 0)}));
    trace.written.clear();
    trace.device->InUse(false, false, true);
    trace.device->InUse(false, false, false);
    trace.device->InUse(false, false, false); // nothing counted any more: nothing happens
    EXPECT_EQ(trace.written, (std::vector<std::vector<uint8_t>>{Leds(1, 1, 1, 0), Leds(0, 1, 1, 0),
                                                                Leds(0, 1, 0, 0), Leds(0, 1, 0, 1)}));
    EXPECT_FALSE(trace.device->OffHook());
}

TEST(OutputReports, HandsetRingerWithoutReportIds) {
    TTrace trace(Handset, telephones::HandsetVendor);
    EXPECT_TRUE(trace.device->HasRinger());
    EXPECT_TRUE(trace.device->Ring(true));
    EXPECT_TRUE(trace.device->Ring(false));
    EXPECT_EQ(trace.written, (std::vector<std::vector<uint8_t>>{{0, 1}, {0, 0}}));
    trace.written.clear();
    trace.device->InUse(true, false, false); // no LEDs: nothing written, the hook state follows
    EXPECT_TRUE(trace.written.empty());
    EXPECT_TRUE(trace.device->OffHook());
}

TEST(OutputReports, LevelHandsetCannotRing) {
    TTrace trace(LevelHandset, telephones::LevelVendor);
    EXPECT_FALSE(trace.device->HasRinger());
    EXPECT_FALSE(trace.device->Ring(true));
    EXPECT_TRUE(trace.written.empty());
}

TEST(Descriptor, MalformedDescriptorsAreRefusedWithAReason) {
    const std::vector<std::pair<std::vector<uint8_t>, std::string>> cases = {
        {{0x05}, "item cut short"},
        {{0xC0}, "end of a collection that was not opened"},
        {{0xB4}, "pop without push"},
        {{0x75, 0x20, 0x96, 0x00, 0x10, 0x09, 0x01, 0x81, 0x02}, "report larger than a device can send"},
        {{0xFE, 0x05}, "long item cut short"},
    };
    for (const auto& [bytes, reason] : cases) {
        THidReportMap map;
        std::string error;
        EXPECT_FALSE(ParseReportDescriptor(bytes.data(), bytes.size(), map, error));
        EXPECT_EQ(error, reason);
    }
}

} // namespace
