// TPresenceWatcher: SUBSCRIBE/NOTIFY through libre's sipevent, and reading the PIDF documents.
#include "Presence.h"

#include "SipText.h"

extern "C" {
#include <re.h>
}

#include <algorithm>
#include <cctype>
#include <optional>

namespace korvex {
namespace {

constexpr std::uint32_t expiresSeconds = 600;

// Lowercased byte by byte so that tag names and the values "open" and "closed" match whatever case
// the sender used; the cast to unsigned char keeps tolower defined for bytes above 127.
std::string lowered(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return out;
}

// The text of the first element with this local name (any namespace prefix), trimmed; empty if none.
std::string elementText(const std::string& document, const std::string& name) {
    // Visits every '<'; closing tags give names such as "/basic" and never match. For example,
    // "<pidf:basic>open</pidf:basic>" yields the tag "pidf:basic", whose local name "basic"
    // matches, and the text "open" lying between its '>' and the next '<'.
    for (size_t at = document.find('<'); at != std::string::npos; at = document.find('<', at + 1)) {
        size_t nameStart = at + 1;
        const size_t nameEnd = document.find_first_of(" \t\r\n/>", nameStart);
        if (nameEnd == std::string::npos)
            break;
        const std::string tag = document.substr(nameStart, nameEnd - nameStart);
        const size_t colon = tag.find(':');
        if ((colon == std::string::npos ? tag : tag.substr(colon + 1)) != name)
            continue;
        const size_t open = document.find('>', nameEnd);
        const size_t close = open == std::string::npos ? open : document.find('<', open);
        // A matching tag with no '>' or no later '<' gives empty text, not a search for a later
        // element.
        if (close == std::string::npos)
            return {};
        std::string text = document.substr(open + 1, close - open - 1);
        // Text that is only whitespace becomes empty.
        const auto first = text.find_first_not_of(" \t\r\n");
        return first == std::string::npos ? std::string()
                                          : text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
    }
    return {};
}

// An RPID activity (an empty element such as <rpid:busy/>) anywhere in the document.
bool hasActivity(const std::string& document, const char* activity) {
    // Matches ":busy/>", ":busy " (a prefixed tag with attributes) or an unprefixed "<busy/>"; the
    // document is already lowercased, so the activity names are given in lowercase.
    const std::string name = std::string(":") + activity;
    return document.find(name + "/>") != std::string::npos ||
           document.find(name + " ") != std::string::npos ||
           document.find("<" + std::string(activity) + "/>") != std::string::npos;
}

} // namespace

TPresence PresenceOfPidf(std::string_view text) {
    const std::string document = lowered(text);
    const std::string basic = elementText(document, "basic");
    // A missing or unrecognised basic status gives Unknown; busy activities are checked before
    // away ones, so a document naming both is Busy.
    if (basic == "closed")
        return TPresence::Offline;
    if (basic != "open")
        return TPresence::Unknown;
    for (const char* busy : {"busy", "on-the-phone"})
        if (hasActivity(document, busy))
            return TPresence::Busy;
    for (const char* away : {"away", "vacation", "sleeping", "meal"})
        if (hasActivity(document, away))
            return TPresence::Away;
    return TPresence::Online;
}

// Holds the owner and number so the static handlers, which get only this object as `arg`, can find
// the watcher and the entry to report.
struct TPresenceWatcher::TWatch {
    TPresenceWatcher* owner = nullptr;
    std::string number;
    struct sipsub* subscription = nullptr;
    std::optional<TPresence> last; // the last state a NOTIFY gave
    ~TWatch() { mem_deref(subscription); }
};

TPresenceWatcher::TPresenceWatcher(struct sipevent_sock* eventSocket, TSetup watcherSetup)
    : setup(std::move(watcherSetup)), socket(eventSocket) {}

TPresenceWatcher::~TPresenceWatcher() {
    watches.clear();
}

void TPresenceWatcher::Subscribe(const std::string& number) {
    // No new SUBSCRIBE is sent for a known number; its last state is reported again only once a
    // NOTIFY has given one.
    if (const auto known = watches.find(number); known != watches.end()) {
        // Renewed by the program: the entry gets the state it had.
        if (known->second->last)
            setup.report(number, *known->second->last);
        return;
    }
    // Checked after the lookup; an empty number gets no subscription and no report.
    if (number.empty())
        return;
    auto watch = std::make_unique<TWatch>();
    watch->owner = this;
    watch->number = number;
    const std::string uri = DialUri(number, setup.domain);
    // A single pre-set route, passed only when the setup names one.
    const char* routes[] = {setup.route.c_str()};
    const int err = sipevent_subscribe(
        &watch->subscription, socket, uri.c_str(), setup.fromName.empty() ? nullptr : setup.fromName.c_str(),
        setup.fromUri.c_str(), "presence", nullptr, expiresSeconds, setup.contactUser.c_str(),
        setup.route.empty() ? nullptr : routes, setup.route.empty() ? 0 : 1, setup.authHandler, setup.authArg,
        false, nullptr, notifyHandler, closeHandler, watch.get(), "Accept: application/pidf+xml\r\n");
    // On failure the watch is destroyed at the end of scope and the program gets Unknown, so the
    // entry does not wait for a NOTIFY that never comes.
    if (err) {
        setup.report(number, TPresence::Unknown);
        return;
    }
    // Stored only after success; the TWatch lives behind a unique_ptr, so the address given to
    // libre as `arg` stays fixed as the map changes.
    watches.emplace(number, std::move(watch));
}

void TPresenceWatcher::Unsubscribe(const std::string& number) {
    // Erasing destroys the TWatch, whose destructor dereferences the subscription; an unknown
    // number is a no-op.
    watches.erase(number); // dropping the subscription un-subscribes
}

void TPresenceWatcher::notifyHandler(struct sip* sip, const struct sip_msg* msg, void* arg) {
    auto* watch = static_cast<TWatch*>(arg);
    const std::string body(reinterpret_cast<const char*>(mbuf_buf(msg->mb)), mbuf_get_left(msg->mb));
    // An empty NOTIFY (the subscription is pending) says nothing about the state yet.
    if (!body.empty()) {
        watch->last = PresenceOfPidf(body);
        watch->owner->setup.report(watch->number, *watch->last);
    }
    // Every NOTIFY is answered 200, the empty ones as well.
    sip_treply(nullptr, sip, msg, 200, "OK");
}

void TPresenceWatcher::closeHandler(int, const struct sip_msg*, const struct sipevent_substate*, void* arg) {
    auto* watch = static_cast<TWatch*>(arg);
    TPresenceWatcher* owner = watch->owner;
    // Owner and number are copied first because the erase below destroys the watch, including its
    // number string.
    const std::string number = watch->number;
    owner->setup.report(number, TPresence::Unknown);
    owner->watches.erase(number); // libre is done with the subscription once it reports its close
}

} // namespace korvex
