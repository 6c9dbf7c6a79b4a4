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
};

// What other threads hand to the main thread, numbered as the window messages that carry them there.
enum class TMainNotice : int {
    AudioOpened = 0x401,    // parameter: 0 output, 1 input
    AudioClosed = 0x402,    // parameter: 0 output, 1 input
    DriverMessages = 0x404, // driver messages wait in the queue
    DriverError = 0x405,    // parameter: driver errors since the last working speech path
    RingToneState = 0x406,  // parameter: 1 opened, 0 closed
};

// Queues a notice for the main thread, where the owner hands it to TPhone::HandleNotice. Any thread.
using TPostToMain = std::function<void(TMainNotice notice, intptr_t parameter)>;

} // namespace phone
