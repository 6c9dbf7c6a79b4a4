// TTelephonyDevice: the usage actions of input reports, the LEDs and ringer, the in-use count.
#include "TelephonyDevice.h"

#include <algorithm>

namespace devices {
namespace {
// Upper bound on the usages taken from one report, applied to each page that Input tries.
constexpr size_t maxUsagesPerReport = 15;
}

// The output capabilities are worked out once from the report map; SetLed, Ring callers and InUse
// rely on these flags afterwards.
TTelephonyDevice::TTelephonyDevice(THidReportMap reportMap, uint16_t vendor, const THIDEvents& events,
                                   TWriteReport writeReport)
    : map(std::move(reportMap)), vendorId(vendor), events(events), write(std::move(writeReport)) {
    hasOffHookLed = outputInTelephonyCollection(PageLed, LedOffHook);
    hasMicrophoneLed = outputInTelephonyCollection(PageLed, LedMicrophone);
    hasOnLineLed = outputInTelephonyCollection(PageLed, LedOnLine);
    hasOffLineLed = outputInTelephonyCollection(PageLed, LedOffLine);
    // This flag gates every LED write in SetLed, so a device with none of the four LEDs gets no
    // LED reports, while the tracked LED states still change.
    hasOutputLeds = hasOffHookLed || hasMicrophoneLed || hasOnLineLed || hasOffLineLed;
    hasRinger = outputInTelephonyCollection(PageTelephony, UsageRinger);
}

// A matching output field must be on the given page, list the usage and sit in a telephony or
// consumer collection; the same usage in any other collection does not count.
bool TTelephonyDevice::outputInTelephonyCollection(uint16_t page, uint16_t usage) const {
    return std::any_of(map.Fields.begin(), map.Fields.end(), [&](const THidField& f) {
        return f.Kind == TReportKind::Output && f.Page == page &&
               (f.CollectionPage == PageTelephony || f.CollectionPage == PageConsumer) &&
               std::find(f.Usages.begin(), f.Usages.end(), usage) != f.Usages.end();
    });
}

void TTelephonyDevice::log(const std::string& line) const {
    if (events.OnLog)
        events.OnLog(line);
}

// The ringer is switched off only where one exists, so no report is attempted without it; the LED
// calls also reset the tracked LED states on devices without LEDs.
void TTelephonyDevice::ResetOutputs() {
    if (hasRinger)
        Ring(false);
    SetLed(LedOffHook, false);
    SetLed(LedMicrophone, true);
    SetLed(LedOnLine, false);
    SetLed(LedOffLine, true);
}

// The tracked state is set before the hasOutputLeds check, so InUse compares against the intended
// state even when nothing is written; the off-hook LED has no tracked state here.
void TTelephonyDevice::SetLed(uint16_t usage, bool on) {
    if (usage == LedOnLine)
        onLineLed = on;
    else if (usage == LedOffLine)
        offLineLed = on;
    else if (usage == LedMicrophone)
        microphoneLed = on;
    if (!hasOutputLeds)
        return;
    const auto report = outputs.Switch(PageLed, usage, on);
    // An empty report from Switch is neither written nor logged; only a write that fails is
    // logged.
    if (!report.empty() && !write(report))
        log("HID: LED report not written");
}

bool TTelephonyDevice::Ring(bool on) {
    // Returns false both when no report was built and when the write fails.
    const auto report = outputs.Switch(PageTelephony, UsageRinger, on);
    return !report.empty() && write(report);
}

void TTelephonyDevice::Input(const uint8_t* data, size_t size) {
    const TInputReport report = SplitInputReport(map, data, size);
    if (report.LengthMismatch && !lengthLogged) {
        lengthLogged = true;
        log("HID: input report " + std::to_string(report.ReportId) + " of " +
            std::to_string(report.Data.size()) + " bytes, the descriptor says " +
            std::to_string(map.ReportLength(TReportKind::Input, report.ReportId)));
    }
    // The consumer page is tried only when the telephony page yields no usages, so a report
    // carrying both acts on its telephony usages alone.
    uint16_t page = PageTelephony;
    auto usages = SetUsages(map, report, page, maxUsagesPerReport);
    if (usages.empty()) {
        page = PageConsumer;
        usages = SetUsages(map, report, page, maxUsagesPerReport);
    }
    // Only a level-hook device that latched off hook goes on hook here; an empty report on any
    // other device does nothing.
    if (usages.empty() && levelHookLatched) {
        // A level device lets go of the hook with a report that carries nothing.
        levelHookLatched = false;
        hookChanged(false);
        return;
    }
    for (const uint16_t u : usages)
        usage(page, u, report);
}

void TTelephonyDevice::usage(uint16_t page, uint16_t u, const TInputReport& report) {
    if (page == PageConsumer) {
        // Only the consumer keys a headset carries: the telephony table's numbers mean other keys here
        // (0xB0.. are the media transport keys).
        if (u == UsageMute && events.OnMute)
            events.OnMute();
        else if (u == UsageVolumeIncrement && vendorId != OwnVolumeVendor && events.OnVolumeIncrement)
            events.OnVolumeIncrement();
        else if (u == UsageVolumeDecrement && vendorId != OwnVolumeVendor && events.OnVolumeDecrement)
            events.OnVolumeDecrement();
        return;
    }
    // The first data byte, or 0 for an empty report.
    const uint8_t first = report.Data.empty() ? 0 : report.Data[0];
    if (u == UsagePhone || u == UsageHookSwitch) {
        hookSwitch(report);
    } else if (u == UsagePhoneMute) {
        if (events.OnMute)
            events.OnMute();
    } else if (u == UsageVoiceMail) {
        if (events.OnVoiceMail)
            events.OnVoiceMail();
    } else if (u == UsageLineBusyTone) {
        // The busy tone ends the call only while off hook with the on-line state set and a first
        // byte of 10.
        if (offHook && onLineLed && first == 10)
            hookChanged(false);
    } else if (u >= UsageKey0 && u <= UsageKeyPound) {
        if (events.OnKey)
            events.OnKey(u == UsageKeyStar ? '*' : u == UsageKeyPound ? '#' : char('0' + (u - UsageKey0)));
    } else if (u == UsageFlash) {
        // A non-zero key mapping turns flash into left and redial into up.
        if (keyMapping != 0 && events.OnLeftRight)
            events.OnLeftRight(true);
        else if (keyMapping == 0 && events.OnFlash)
            events.OnFlash();
    } else if (u == UsageRedial) {
        if (keyMapping != 0 && events.OnUpDown)
            events.OnUpDown(true);
        else if (keyMapping == 0 && events.OnRedial)
            events.OnRedial();
    } else if (u == UsageVolumeIncrement || u == UsageVolumeDecrement) {
        // Volume keys of this vendor are ignored on the telephony page as on the consumer page.
        if (vendorId == OwnVolumeVendor)
            return;
        const auto& handler = u == UsageVolumeIncrement ? events.OnVolumeIncrement : events.OnVolumeDecrement;
        if (handler)
            handler();
    }
}

void TTelephonyDevice::hookSwitch(const TInputReport& report) {
    // One hook report is swallowed per suppression; the flag clears only on report 1, or on any
    // report when the device has no IDs.
    if (suppressHook) {
        // The device's echo of the audio link the program switched: not the user's hand. Its hook
        // report is report 1; a device without report IDs has only the one.
        if (report.ReportId == 1 || !map.UsesReportIds)
            suppressHook = false;
        return;
    }
    const uint8_t first = report.Data.empty() ? 0 : report.Data[0];
    // On a device with an off-hook LED, only hook reports whose first byte is 1 or 9 count.
    if (hasOffHookLed && first != 1 && first != 9)
        return;
    // The report means off hook; repeats while off hook fire nothing, and on hook comes from the
    // empty report handled in Input.
    if (vendorId == LevelHookVendor) {
        levelHookLatched = true;
        if (!offHook)
            hookChanged(true);
        return;
    }
    // Every other device reports the hook as a toggle.
    hookChanged(!offHook);
}

// The tracked on-line state follows the hook, without writing the LED.
void TTelephonyDevice::hookChanged(bool now) {
    offHook = now;
    onLineLed = now;
    if (events.OnHookSwitch)
        events.OnHookSwitch(now);
}

// Example: open 0→1 returns true, open 1→2 false, close 2→1 false, close 1→0 true; a close at 0
// returns false and the count never goes negative.
bool TTelephonyDevice::InUse(bool open, bool suppress, bool micStream) {
    if (!open && inUseCount < 1)
        return false;
    inUseCount += open ? 1 : -1;
    const bool changed = open ? inUseCount == 1 : inUseCount == 0;
    if (changed) {
        // Only non-microphone streams set the suppression; opening on a device with an off-hook
        // LED always suppresses.
        if (!micStream)
            suppressHook = suppress;
        if (open && hasOffHookLed)
            suppressHook = true;
        SetLed(LedOffHook, open);
        // When neither the microphone nor the on-line state is set, the microphone LED is turned
        // on.
        if (!microphoneLed && !onLineLed)
            SetLed(LedMicrophone, true);
        // The on-line and off-line LEDs are written only when their tracked state differs.
        if (onLineLed != open)
            SetLed(LedOnLine, open);
        if (offLineLed == open)
            SetLed(LedOffLine, !open);
        offHook = open;
    }
    // Runs on every microphone open or close, not only on count changes: opening turns the LED
    // off, closing turns it on.
    if (micStream && microphoneLed == open)
        SetLed(LedMicrophone, !open);
    return changed;
}

} // namespace devices
