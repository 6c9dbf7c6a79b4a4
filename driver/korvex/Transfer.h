// TTransfer: one call transfer by REFER inside a call's dialog (RFC 3515): the implicit subscription
// whose NOTIFYs (message/sipfrag) tell how the transferred party's new call went. Driver thread only.
#pragma once

#include <functional>
#include <string>
#include <string_view>

struct sip;
struct sip_dialog;
struct sip_msg;
struct sipevent_sock;
struct sipevent_substate;
struct sipsub;

namespace korvex {

// The status code of a message/sipfrag status line ("SIP/2.0 200 OK"); 0 when there is none.
int SipfragStatus(std::string_view body);

// Text for a header parameter inside a URI (the Replaces of a Refer-To): everything but the
// unreserved characters percent-encoded.
std::string UriEscaped(std::string_view text);

class TTransfer {
public:
    // The final status of the transferred party's call to the target, or 0 when the subscription
    // ended without one (refused REFER, time-out). Called once; the transfer may be freed in it.
    using TDone = std::function<void(int status)>;
    struct TSetup {
        struct sipevent_sock* socket = nullptr;
        struct sip_dialog* dialog = nullptr;
        std::string contactUser;
        int (*authHandler)(char**, char**, const char*, void*) = nullptr;
        void* authArg = nullptr;
    };

    TTransfer(TSetup setup, TDone done);
    ~TTransfer();
    TTransfer(const TTransfer&) = delete;
    TTransfer& operator=(const TTransfer&) = delete;

    // Sends the REFER; an error code when it could not be sent.
    int Start(const std::string& referTo);

private:
    static void notifyHandler(struct sip* sip, const struct sip_msg* msg, void* arg);
    static void closeHandler(int err, const struct sip_msg* msg, const struct sipevent_substate* state,
                             void* arg);
    void finish(int status);

    TSetup setup;
    TDone done;
    struct sipsub* subscription = nullptr;
    bool finished = false;
};

} // namespace korvex
