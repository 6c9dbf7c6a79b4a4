// TPresenceWatcher: presence subscriptions for the program's phone-book entries (the "presence" event
// package, PIDF documents) and their states as the program numbers them. Driver thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

struct sipevent_sock;
struct sipsub;
struct sip;
struct sip_msg;
struct sipevent_substate;

namespace korvex {

// The states reported to the program (KORV 16).
enum class TPresence : std::uint8_t { Unknown = 0, Online = 1, Busy = 2, Away = 3, Offline = 4 };

// The state a PIDF document gives: its basic status, refined by an RPID activity of an open one.
TPresence PresenceOfPidf(std::string_view document);

class TPresenceWatcher {
public:
    struct TSetup {
        std::string fromUri, fromName, contactUser, domain, route;
        int (*authHandler)(char**, char**, const char*, void*) = nullptr;
        void* authArg = nullptr;
        std::function<void(const std::string& number, TPresence state)> report;
    };

    // socket: the stack's event socket, shared with the other subscriptions; it outlives the watcher.
    TPresenceWatcher(struct sipevent_sock* socket, TSetup setup);
    // Ends every subscription (un-SUBSCRIBE).
    ~TPresenceWatcher();
    TPresenceWatcher(const TPresenceWatcher&) = delete;
    TPresenceWatcher& operator=(const TPresenceWatcher&) = delete;

    // A number already watched is left alone: the program renews all after every registration.
    void Subscribe(const std::string& number);
    void Unsubscribe(const std::string& number);

private:
    struct TWatch;
    static void notifyHandler(struct sip* sip, const struct sip_msg* msg, void* arg);
    static void closeHandler(int err, const struct sip_msg* msg, const struct sipevent_substate* state,
                             void* arg);

    TSetup setup;
    struct sipevent_sock* socket;
    std::map<std::string, std::unique_ptr<TWatch>> watches;
};

} // namespace korvex
