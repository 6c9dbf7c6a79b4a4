// What the phone core reports to its front ends (the window; later the automation service and the
// telephony devices), and the hand-overs that reach it from other threads.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace calls {
class TCall;
}

namespace phone {

// The notices of the phone. Every one comes on the main thread; a front end overrides what it uses.
class TPhoneEvents {
public:
    virtual ~TPhoneEvents() = default;
    // The device state: "opening device...", "SIP mode active", "CAPI mode active" or
    // "error opening device".
    virtual void StatusChanged(const std::string& /*text*/) {}
    // A call is shown (its handle is known), changed, took a new handle (its NCCI) or ended.
    virtual void CallAdded(calls::TCall& /*call*/) {}
    virtual void CallChanged(calls::TCall& /*call*/) {}
    virtual void CallRekeyed(uint32_t /*oldHandle*/, uint32_t /*newHandle*/) {}
    virtual void CallRemoved(calls::TCall& /*call*/) {}
    // Close-all dropped a shown call after hanging it up: no clearing report follows.
    virtual void CallDropped(uint32_t /*handle*/) {}
    // The ring-tone player opened (true) or closed its device.
    virtual void RingToneStateChanged(bool /*opened*/) {}
    // A call rings here: the driver has been told; the user is to be alerted. callerText: the number,
    // then "\n\r" and the display text when that differs; pictureIndex: the contact's picture or -1.
    virtual void CallRinging(uint32_t /*handle*/, const std::string& /*callerText*/, int /*pictureIndex*/) {}
    // A ringing call was accepted here; it becomes the current call.
    virtual void CallAccepted(uint32_t /*handle*/) {}
    // The call is connected; its speech path came up (the devices may have failed to open).
    virtual void CallConnected(uint32_t /*handle*/) {}
    virtual void SpeechPathUp(uint32_t /*handle*/) {}
    // The driver cleared the call with this reason; it is removed right after.
    virtual void CallClearing(uint32_t /*handle*/, const std::string& /*reason*/) {}
    // The controller's supplementary services are known (after the device opened).
    virtual void ServicesKnown() {}
    // The driver reported its count-th fatal error in a row; from the third the phone closes everything.
    virtual void DriverError(int /*count*/) {}
    // The registration as the driver words it: "... registered", "... registering", else not registered
    // (with the reason in "<...>" when one is wanted and failed).
    virtual void RegistrationChanged(const std::string& /*text*/) {}
    // The outcome of the last short message sent.
    virtual void MessageStatusChanged(const std::string& /*text*/) {}
    // The driver asks for a password with this prompt; an empty prompt withdraws the question.
    virtual void PasswordPrompted(const std::string& /*prompt*/) {}
    // The password given to the prompt was accepted by the server.
    virtual void PasswordAccepted() {}
    // The driver works at this sample rate (one of the program's rates).
    virtual void SampleRateChanged(int /*rate*/) {}
    // The registration's transport: "1" TLS, "2" TLS with a server name that did not match, else none.
    virtual void TlsStatusChanged(const std::string& /*text*/) {}
    // A short message, or user-user text in a connected call; UTF-8 whatever its form on the wire.
    virtual void MessageReceived(const std::string& /*name*/, const std::string& /*number*/,
                                 const std::string& /*text*/) {}
    // Messages waiting in the mailbox, and the number that reaches it (empty: unchanged).
    virtual void MessageWaiting(int /*count*/, const std::string& /*mailboxNumber*/) {}
    // A neighbour announced itself on the local network; ttl 0: it went.
    virtual void NeighbourChanged(uint32_t /*ttl*/, const std::string& /*uri*/, const std::string& /*host*/,
                                  const std::string& /*software*/) {}
    // The web contacts' synchronisation: its state (0 none, 1 authenticating, 2 authenticated,
    // 3 authentication failed, 4 loading, 5 converting, 6 loaded, 7 failed), and its end (the list is
    // sorted).
    virtual void WebContactsStatus(int /*status*/) {}
    virtual void WebContactsSynced() {}
    // The volume of the speaker (direction 0) or the microphone (1), 0..65535, changed by anyone.
    virtual void VolumeChanged(int /*direction*/, uint16_t /*volume*/) {}
    // The sound devices were selected again (the user's choice, a device added or gone, a new default).
    virtual void SoundDevicesChanged() {}
    // The speaker (0) or microphone (1) opened or closed.
    virtual void SoundDeviceStateChanged(int /*direction*/, bool /*open*/) {}
};

// What other threads hand to the main thread, numbered as the window messages that carry them there.
enum class TMainNotice : int {
    AudioOpened = 0x401,         // parameter: 0 output, 1 input
    AudioClosed = 0x402,         // parameter: 0 output, 1 input
    DriverMessages = 0x404,      // driver messages wait in the queue
    DriverError = 0x405,         // parameter: driver errors since the last working speech path
    RingToneState = 0x406,       // parameter: 1 opened, 0 closed
    AudioDisconnected = 0x408,   // parameter: 0 output, 1 input; the device in use went away
    AudioDefaultChanged = 0x409, // sound devices were added or removed, or the default changed
    AudioMixer = 0x40A,          // parameter: 0 output, 1 input; the volume changed
    CallsEnded = 0x40B,          // the last shown call went: the speech devices close unless another came
};

// Queues a notice for the main thread, where the owner hands it to TPhone::HandleNotice. Any thread.
using TPostToMain = std::function<void(TMainNotice notice, intptr_t parameter)>;
// Appends a line to the debug log. Any thread (the driver traces on its receive thread).
using TLogLine = std::function<void(const std::string& line)>;

} // namespace phone
