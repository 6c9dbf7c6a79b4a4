// TPhone: the phone core that every front end drives. It owns the CAPI client, the speech engines, the
// call list with its driver seam and audio pump, and the ring-tone player; it opens and closes the
// telephony device and routes the speech. Qt-free.
// Threads: everything on the main thread. What arrives elsewhere (driver messages on the receive
// thread, the engines' opened/closed notices) goes through the owner's TPostToMain and comes back in
// HandleNotice; received speech stays on the receive thread (OnData into the audio pump).
#pragma once

#include "CallList.h"
#include "Forwardings.h"
#include "HIDAccess.h"
#include "MainSettings.h"
#include "PhoneEvents.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

class TCapi20;
enum class TCallStatus;
struct TVoIPStatistics;

namespace audio {
class TWaveDevice;
class TWaveFileOut;
class TWaveI;
class TWaveO;
} // namespace audio

namespace calls {
enum TAudioDirection : int;
class TAudioPump;
class TCapiCallDriver;
} // namespace calls

namespace profiles {
struct TProfile;
}

namespace stores {
class TCallLog;
class TPhoneBook;
class TWebContacts;
} // namespace stores

namespace phone {

struct TPhoneSetup {
    std::string
        ResourcesFolder;        // the driver libraries, the ring tones and shipped lists, with a trailing "/"
    std::string DataFolder;     // the user's lists, with a trailing "/"
    std::string DriverOverride; // a developer's driver build (absolute path), else empty
    std::string ProfileFilePath; // whose selected profile says which addresses and number are ours
    std::string BaseName;        // the program's, the own number of a profile without one
    TPostToMain PostToMain;
    TLogLine Log; // may be empty: nothing is logged
    // Tasks for the main thread (the USB telephone's reports); empty: no USB telephone is looked for.
    devices::TPostTask PostTask = {};
    std::string HidLibrary = {}; // a library with hidapi's functions (absolute path), else hidapi
};

class TPhone : private calls::ICallRows {
public:
    // settings: the program's main settings, read when the sound devices and the device are opened.
    TPhone(TPhoneSetup setup, const app::TMainSettings& settings);
    ~TPhone() override;
    TPhone(const TPhone&) = delete;
    TPhone& operator=(const TPhone&) = delete;

    // Front ends in the order they subscribed; each must unsubscribe before it goes.
    void Subscribe(TPhoneEvents* front);
    void Unsubscribe(TPhoneEvents* front);

    TCapi20& Capi() { return *capi; }
    // Made by CreateCalls; null before.
    calls::TCallList* CallList() { return callList.get(); }
    calls::TAudioPump* AudioPump() { return audioPump.get(); }
    audio::TWaveO* WaveOut() { return waveOut.get(); }
    audio::TWaveI* WaveIn() { return waveIn.get(); }
    audio::TWaveFileOut* WaveFileOut() { return waveFileOut.get(); }
    // Made by CreateStores; null before.
    stores::TCallLog* CallLog() { return callLog.get(); }
    stores::TPhoneBook* PhoneBook() { return phoneBook.get(); }
    stores::TWebContacts* WebContacts() { return webContacts.get(); }
    // The USB telephone access, made by CreateCalls when the setup gives PostTask; null otherwise.
    // The phone handles its unplug and log lines; a front end sets the other events.
    devices::THIDAccess* Telephone() { return telephone.get(); }

    // The call log, the phone book and the web contacts from their files, sorted as the settings say.
    void CreateStores();
    // Writes the phone book when it changed, the call log when it has unwritten rows, and the web
    // contacts.
    void SaveStores();
    void SortCallLog();
    void SortPhoneBook();
    void SortWebContacts();
    // The web contacts are consulted (the main setting GoogleContacts).
    bool WebContactsOn() const;
    // The address book the web contacts come from: the selected profile's.
    std::string WebContactsUrl() const;
    // Keeps the address book in the selected profile, empties the web contacts and asks the driver
    // for them again.
    void SyncWebContacts(const std::string& url, const std::string& user, const std::string& password);
    // The contact name of a number: the web contacts' (when on), else the phone book's; empty when no
    // contact has it.
    std::string NameFor(const std::string& number) const;
    // The number to dial for a name typed or picked: a web contact's (when on), else a phone-book
    // entry's, else the text itself.
    std::string NumberForName(const std::string& text) const;
    // What a call is shown as: its contact's name, else the name the signalling gave, else its number.
    std::string CallCaption(const calls::TCall& call) const;
    // Presence of a phone-book entry: subscribes, or unsubscribes when it is subscribed.
    void ToggleSubscription(int row);

    // Diversion: while on, ringing calls of the selected profile go to its forwarding target, and the
    // network forwards to it too. Off at every start; the front end switches it off at its close.
    void SetDiversion(bool on);
    bool DiversionOn() const { return diversionOn; }
    // A row per profile of the profile file with its stored target.
    std::vector<TForwardings::TRow> ForwardingRows() const;
    // Stores the profile's target and activates forwarding to it (deactivates it when empty); false
    // when the settings file could not be written.
    bool SetForwardTarget(const std::string& profile, const std::string& target);
    // The profile's target while diversion is on, else empty.
    std::string ForwardTargetOf(const std::string& profile) const;
    std::string SelectedProfileName() const;

    // The speech engines on the chosen devices, the call list with its pump, the ring-tone player.
    void CreateCalls();

    // The sound devices in the user's hands (after CreateCalls). Names are trimmed; the choice is the
    // settings' WaveOut/WaveIn ("" or "Default": the default device).
    std::vector<std::string> DeviceNames(calls::TAudioDirection which);
    // The name of the device the engine is bound to ("Default" for the default device).
    std::string DeviceName(calls::TAudioDirection which);
    // Selects the stored choice again; an open device moves there at once (so does a call).
    void ReselectDevice(calls::TAudioDirection which);
    void ReselectDevices();
    // 0..65535, the same on both channels.
    uint16_t Volume(calls::TAudioDirection which);
    void SetVolume(calls::TAudioDirection which, uint16_t volume);
    bool DeviceOpen(calls::TAudioDirection which) const;
    // Closes an open device, opens a closed one for speech at the driver's rate.
    void ToggleDevice(calls::TAudioDirection which);
    // The rate both devices mix at in shared use; 0 when unknown or when they differ.
    int DevicesMixRate();
    // Trying devices before choosing them: the devices of a back-end (PulseAudio, else ALSA) by trimmed
    // name, and the ring tone played once on an output (false while calls are shown or when it
    // cannot be played).
    std::vector<std::string> DeviceNamesOf(calls::TAudioDirection which, bool pulseAudio);
    bool PlayTestTone(const std::string& output, bool pulseAudio);
    // Asks the driver for speech at this rate, unless a call is shown (its speech buffers stay).
    void RequestSampleRate(int rate);
    void ApplySoundDevices();
    void CloseSoundDevices();

    // Closes everything, opens the first driver library that registers and sends the start-up
    // requests; false when none opened.
    bool OpenDevice();
    // Hangs up every shown call, empties the call list, closes the device and both sound devices.
    void CloseAll();
    // Switches the driver's traces (the SIP messages, or an ISDN controller's D channel) at once; the
    // next device opening follows the main setting DebugEnabled.
    void SetDriverTraces(bool on);
    // Handles of the shown calls, in the order they appeared.
    const std::vector<uint32_t>& ShownCalls() const { return shown; }
    // The call the commands act on; empty without one.
    calls::TCallRef CurrentCall();
    void SelectCall(uint32_t handle);
    // Which call becomes current when the current one went: the call held here, else the first shown;
    // 0 without calls.
    uint32_t NextCurrentCall();

    // A notice that TPostToMain queued (main thread).
    void HandleNotice(TMainNotice notice, intptr_t parameter);
    // The periodic duties of the calls; the front end's timer calls it once a second.
    void Tick();

    // Feature switches, set by the front end: incoming calls refused with "DND"; a second incoming call
    // refused with "Call Waiting"; ringing calls answered (at once with AutoAnswerTimeout 0).
    void SetDoNotDisturb(bool on) { doNotDisturb = on; }
    void SetCallWaitingOff(bool off) { callWaitingOff = off; }
    void SetAutoAnswer(bool on) { autoAnswer = on; }

    // Accepts a ringing call; a refused acceptance removes it with the reason "Error".
    bool AcceptCall(uint32_t handle, uint16_t messageNumber, const std::string& connectedNumber);
    // Accepted here and waiting for its connection.
    bool IsAnswered(uint32_t handle) const;
    // For "user@host", only the user when the host is ours (the selected profile's realm or gateway).
    std::string NumberFromAddress(const std::string& text) const;
    // The number, plus "\n\r" and the call's caption when that differs.
    std::string CallerText(const calls::TCall& call) const;

    // The user's commands on the current call (the call list's active call). Connect answers it when
    // it rings here, else dials the number of a contact of that name, or the text itself (an empty
    // call too when no call is listed): the handle answered, or 0. Hangup: the handle cleared, 0 without a
    // call. SendDigits: false without a call.
    uint32_t Connect(const std::string& dialString);
    uint32_t Hangup();
    void ToggleHold();
    bool CurrentCallHeld();
    void SetConference(bool on);
    bool SendDigits(const std::string& digits);
    // Joins the current call with another by explicit call transfer.
    void Transfer(uint32_t target);
    // Passes a call on to a number: a connected call is held first and passed on once held.
    void Deflect(uint32_t handle, const std::string& number);
    // The profile's phone number, else its user name, else the program's base name.
    std::string OwnNumber() const;
    // Hangs up one call; the speech devices close with the last one.
    void HangupCall(uint32_t handle);
    // Calls go out without the caller's number.
    void SetAnonymous(bool on);
    // Asks the driver to listen for calls (the SIP driver renews its registration), or to stop.
    void Listen();
    void StopListening();
    // A text into the current call (user-user information), else a short message to number. The number
    // the text went to, or empty when the driver refused it.
    std::string SendMessage(const std::string& number, const std::string& text);
    // Answers the driver's password prompt.
    void SendPassword(const std::string& password, const std::string& prompt);
    // Keeps an accepted password in the selected profile (scrambled by the profile file); false when
    // the file could not be written.
    bool SavePassword(const std::string& password);
    // Starts recording the current call into a new file of the profile's recording folder, or stops
    // it when it records: whether the call records now (false without a call).
    bool ToggleRecording(const std::string& profileName);
    // Whether the current call records (false without a call).
    bool CurrentCallRecording();
    // With calls the file replaces the microphone; without, the ring-tone player plays it. False when it
    // cannot be played.
    bool PlayFile(const std::string& fileName);

    // The driver's events about calls (main thread; wired at construction).
    void CapiConnect(uint32_t handle, uint16_t notifyType);
    void CapiConnectActive(uint32_t handle);
    void CapiB3Active(uint32_t handle);
    void CapiDisconnectB3(uint32_t handle);
    void CapiDisconnect(uint32_t handle, const std::string& reason);
    void CapiAutoAnswer(uint32_t handle);
    void CapiStatus(uint32_t handle, TCallStatus status);
    void CapiStatistics(uint32_t handle, const TVoIPStatistics& record);
    // The driver's info indications (main thread; wired at construction).
    void CapiInfo(uint32_t handle, uint16_t type, const std::string& text);

private:
    // The call list's rows: the phone keeps their handles and tells the front ends.
    void AddRow(calls::TCall& call) override;
    void RefreshRow(calls::TCall& call) override;
    void RekeyRow(uint32_t oldHandle, uint32_t newHandle) override;
    void RemoveRow(calls::TCall& call) override;

    std::vector<uint32_t>::iterator findShown(uint32_t handle);
    void notify(const std::function<void(TPhoneEvents&)>& notice);
    void setStatus(const std::string& text);
    void connectCallEvents();
    void connectDriverEvents();
    void removeWithReason(uint32_t handle, const std::string& reason);
    void driverSampleRate();
    // A call rings here: the front ends are told and the ring tone plays.
    void ring(uint32_t handle, const std::string& callerText, int picture);
    void startRingTone();
    void beep(int frequency, int milliseconds);
    void trace(const std::string& line) const;
    void log(const std::string& message) const; // time-stamped
    // A call ended: named from the contacts when the signalling gave no name, then logged.
    void logEndedCall(calls::TCall& call);
    void resubscribePresence();
    // Changes the selected profile in the profile file; false (and a log line) when it cannot be saved.
    bool updateSelectedProfile(const std::function<void(profiles::TProfile&)>& change, const char* what);
    audio::TWaveDevice& engine(calls::TAudioDirection which);
    const std::string& storedDeviceName(calls::TAudioDirection which) const;
    // The engines' volume and loss notices and the sound server's device notices reach the main thread.
    void watchSoundDevices();
    void unwatchSoundDevices();
    void postVolume(calls::TAudioDirection which);
    void soundNotice(TMainNotice notice, calls::TAudioDirection which);
    // The USB telephone of the chosen microphone (Phone_Telephone.cpp).
    void createTelephone();
    // The name a USB telephone on a device of this engine's kind carries: the card's product name,
    // else the device's own name ("Default": the server's default device).
    std::string telephoneName(calls::TAudioDirection which, std::string name);
    void telephoneRingTone(bool opened);
    void followMicrophone();
    void telephoneStreams(TMainNotice notice, calls::TAudioDirection which);
    void webContactArrived(const std::string& familyName, const std::string& givenName,
                           const std::string& number, const std::string& numberText,
                           const std::vector<uint8_t>& picture);

    TPhoneSetup setup;
    const app::TMainSettings& settings;
    std::vector<TPhoneEvents*> fronts;
    std::vector<uint32_t> shown;
    std::vector<uint32_t> answeredCalls; // accepted here, waiting for their connection (low 16 bits)
    std::atomic<int> errorCount{0};      // driver errors since the last working speech path
    bool doNotDisturb = false;
    bool callWaitingOff = false;
    bool autoAnswer = false;
    bool diversionOn = false;
    std::atomic<bool> mixerPending[2] = {false, false};
    std::atomic<bool> deviceChangePending{false};
    int tickCount = 0;
    TForwardings forwardings;
    // Declared so that the list (which uses the pump and the driver seam) goes first, the engines and
    // the client last.
    std::unique_ptr<TCapi20> capi;
    std::unique_ptr<audio::TWaveO> waveOut;
    std::unique_ptr<audio::TWaveI> waveIn;
    std::unique_ptr<calls::TCapiCallDriver> callDriver;
    std::unique_ptr<calls::TAudioPump> audioPump;
    std::unique_ptr<calls::TCallList> callList;
    std::unique_ptr<audio::TWaveFileOut> waveFileOut;
    std::unique_ptr<stores::TCallLog> callLog;
    std::unique_ptr<stores::TPhoneBook> phoneBook;
    std::unique_ptr<stores::TWebContacts> webContacts;
    std::unique_ptr<devices::THIDAccess> telephone;
    // Last: the beep's thread ends before what it uses goes.
    std::atomic<bool> beeping{false};
    std::jthread beepThread;
};

} // namespace phone
