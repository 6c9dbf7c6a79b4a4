// TPhone: recording the current call into the profile's recording folder. Main thread.
#include "Phone.h"

#include "RecordingName.h"
#include "TFWaveO.h"
#include "ThreadRole.h"

#include <ctime>

namespace phone {

namespace {
// Builds today's local date from the C clock; tm_year counts from 1900 and tm_mon from 0, hence
// the added offsets.
std::chrono::year_month_day localToday() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return {std::chrono::year(local.tm_year + 1900), std::chrono::month(unsigned(local.tm_mon + 1)),
            std::chrono::day(unsigned(local.tm_mday))};
}
} // namespace

// Returns whether the active call is recording afterwards, so false means either no call or
// recording just stopped.
bool TPhone::ToggleRecording(const std::string& profileName) {
    CW_ASSERT_THREAD(platform::MainThread);
    calls::TCallRef call = callList ? callList->ActiveCall() : calls::TCallRef{};
    if (!call)
        return false;
    if (call->Recording()) {
        call->StopRecording();
        return false;
    }
    // The output engine's format settings say how recordings are stored.
    call->StartRecording(RecordingFileName(setup.DataFolder, profileName, localToday()), waveOut->Samples(),
                         waveOut->SaveFormat(), waveOut->Bits());
    // StartRecording returns nothing, so success is read back from the call's Recording state,
    // both for the log and the result.
    if (!call->Recording())
        log("Cannot record the call into the recording folder of " + profileName);
    return call->Recording();
}

// False without a call list or an active call.
bool TPhone::CurrentCallRecording() {
    calls::TCallRef current = callList ? callList->ActiveCall() : calls::TCallRef{};
    return current && current->Recording();
}

} // namespace phone
