// TMessageWaiting: the account's own message-summary subscription (RFC 3842): the voice messages
// waiting in the mailbox and the mailbox's account, as the server's NOTIFYs report them. Driver
// thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

struct sip;
struct sip_msg;
struct sipevent_sock;
struct sipevent_substate;
struct sipsub;

namespace korvex {

struct TMessageSummary {
    std::uint32_t newMessages = 0; // new voice messages; 1 when only "Messages-Waiting: yes" is said
    std::string account;           // Message-Account, empty when none is given
};

TMessageSummary ParseMessageSummary(std::string_view body);

class TMessageWaiting {
public:
    struct TSetup {
        std::string aor, fromName, contactUser, route;
        int (*authHandler)(char**, char**, const char*, void*) = nullptr;
        void* authArg = nullptr;
        std::function<void(const TMessageSummary&)> report;
    };

    // socket: the stack's event socket, shared with the other subscriptions; it outlives this.
    TMessageWaiting(struct sipevent_sock* socket, TSetup setup);
    // Ends the subscription (un-SUBSCRIBE).
    ~TMessageWaiting();
    TMessageWaiting(const TMessageWaiting&) = delete;
    TMessageWaiting& operator=(const TMessageWaiting&) = delete;

    // Subscribes unless a subscription runs; after every successful registration.
    void Start();

private:
    static void notifyHandler(struct sip* sip, const struct sip_msg* msg, void* arg);
    static void closeHandler(int err, const struct sip_msg* msg, const struct sipevent_substate* state,
                             void* arg);

    TSetup setup;
    struct sipevent_sock* socket;
    struct sipsub* subscription = nullptr;
};

} // namespace korvex
