// Avahi's objects live on its poll thread only: they are made in a callback of that thread and freed
// after the thread stopped, so no lock is needed around them.
#include "Neighbours.h"

#include <avahi-client/client.h>
#include <avahi-client/lookup.h>
#include <avahi-client/publish.h>
#include <avahi-common/address.h>
#include <avahi-common/malloc.h>
#include <avahi-common/thread-watch.h>

#include <cstring>
#include <dlfcn.h>

namespace korvex {

namespace {
constexpr const char* ServiceType = "_sip._udp";
// Avahi does not tell a record's TTL; DNS-SD announces services for this long (RFC 6762, 10).
constexpr std::uint32_t ServiceTtl = 120;

std::string txtValue(AvahiStringList* txt, const char* key) {
    AvahiStringList* entry = avahi_string_list_find(txt, key);
    char* name = nullptr;
    char* value = nullptr;
    if (!entry || avahi_string_list_get_pair(entry, &name, &value, nullptr) < 0)
        return {};
    std::string text = value ? value : "";
    avahi_free(name);
    avahi_free(value);
    return text.size() > 128 ? std::string() : text; // a neighbour's text is not trusted to be short
}
} // namespace

struct TAvahiCallbacks {
    static void client(AvahiClient* c, AvahiClientState state, void* arg) {
        auto* self = static_cast<TNeighbours*>(arg);
        self->client = c; // the first call comes from inside avahi_client_new
        if (state == AVAHI_CLIENT_S_RUNNING && !self->group)
            self->announce();
    }

    static void resolved(AvahiServiceResolver* r, AvahiIfIndex, AvahiProtocol, AvahiResolverEvent event,
                         const char* name, const char*, const char*, const char* host,
                         const AvahiAddress* address, uint16_t port, AvahiStringList* txt,
                         AvahiLookupResultFlags, void* arg) {
        auto* self = static_cast<TNeighbours*>(arg);
        if (event == AVAHI_RESOLVER_FOUND && address) {
            char text[AVAHI_ADDRESS_STR_MAX];
            avahi_address_snprint(text, sizeof(text), address);
            const std::string user = txtValue(txt, "user");
            const std::string at = address->proto == AVAHI_PROTO_INET6 ? "[" + std::string(text) + "]" : text;
            TNeighbour n{"sip:" + (user.empty() ? std::string() : user + "@") + at + ":" +
                             std::to_string(port),
                         host ? host : "", ServiceTtl, txtValue(txt, "software")};
            self->found[name] = n.uri;
            self->report(n);
        }
        avahi_service_resolver_free(r);
    }

    static void browsed(AvahiServiceBrowser*, AvahiIfIndex interface, AvahiProtocol protocol,
                        AvahiBrowserEvent event, const char* name, const char* type, const char* domain,
                        AvahiLookupResultFlags flags, void* arg) {
        auto* self = static_cast<TNeighbours*>(arg);
        if (event == AVAHI_BROWSER_NEW && !(flags & AVAHI_LOOKUP_RESULT_OUR_OWN)) {
            avahi_service_resolver_new(self->client, interface, protocol, name, type, domain,
                                       AVAHI_PROTO_UNSPEC, static_cast<AvahiLookupFlags>(0), resolved, self);
        } else if (event == AVAHI_BROWSER_REMOVE) {
            const auto it = self->found.find(name);
            if (it == self->found.end())
                return;
            self->report({it->second, "", 0, ""});
            self->found.erase(it);
        }
    }
};

TNeighbours::TNeighbours(std::string u, std::uint16_t p, std::string s, TReport r)
    : user(std::move(u)), port(p), software(std::move(s)), report(std::move(r)) {}

TNeighbours::~TNeighbours() {
    if (!poll)
        return;
    avahi_threaded_poll_stop(poll);
    if (browser)
        avahi_service_browser_free(browser);
    if (group)
        avahi_entry_group_free(group);
    if (client)
        avahi_client_free(client);
    avahi_threaded_poll_free(poll);
}

bool TNeighbours::Start() {
    // libdbus keeps process-wide caches from its first connection on; unloaded with the driver they
    // would be lost and made again at the next load. It stays loaded once used.
    static void* const pinned = dlopen("libdbus-1.so.3", RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
    (void)pinned;
    poll = avahi_threaded_poll_new();
    if (!poll)
        return false;
    const AvahiPoll* api = avahi_threaded_poll_get(poll);
    struct timeval now {};
    if (!api->timeout_new(api, &now, begin, this) || avahi_threaded_poll_start(poll) < 0) {
        avahi_threaded_poll_free(poll);
        poll = nullptr;
        return false;
    }
    return true;
}

void TNeighbours::begin(AvahiTimeout* timeout, void* arg) {
    auto* self = static_cast<TNeighbours*>(arg);
    avahi_threaded_poll_get(self->poll)->timeout_free(timeout);
    int error = 0;
    // Without a daemon there are no neighbours to find; the phone works on without them.
    self->client = avahi_client_new(avahi_threaded_poll_get(self->poll), static_cast<AvahiClientFlags>(0),
                                    TAvahiCallbacks::client, self, &error);
    if (!self->client)
        return;
    self->browser =
        avahi_service_browser_new(self->client, AVAHI_IF_UNSPEC, AVAHI_PROTO_UNSPEC, ServiceType, nullptr,
                                  static_cast<AvahiLookupFlags>(0), TAvahiCallbacks::browsed, self);
}

void TNeighbours::announce() {
    group = avahi_entry_group_new(client, nullptr, nullptr);
    if (!group)
        return;
    const std::string name = user + " (Callwright)";
    const std::string userText = "user=" + user;
    const std::string softwareText = "software=" + software;
    if (avahi_entry_group_add_service(group, AVAHI_IF_UNSPEC, AVAHI_PROTO_UNSPEC,
                                      static_cast<AvahiPublishFlags>(0), name.c_str(), ServiceType, nullptr,
                                      nullptr, port, userText.c_str(), softwareText.c_str(), nullptr) == 0)
        avahi_entry_group_commit(group);
}

} // namespace korvex
