// TMessageWaiting: SUBSCRIBE/NOTIFY of the message-summary event, and reading its body.
#include "MessageWaiting.h"

extern "C" {
#include <re.h>
}

#include <cctype>
#include <cstdlib>

namespace korvex {
namespace {

// One hour, passed as the expiry of every SUBSCRIBE that Start sends.
constexpr std::uint32_t expiresSeconds = 3600;

// The cast to unsigned char keeps std::tolower defined for bytes above 127; a line shorter than
// the prefix never matches.
bool startsWithIgnoringCase(std::string_view line, std::string_view prefix) {
    if (line.size() < prefix.size())
        return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(line[i])) !=
            std::tolower(static_cast<unsigned char>(prefix[i])))
            return false;
    return true;
}

// Only the back also loses '\r', so lines of a CRLF body, split on '\n' alone, end clean.
std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

} // namespace

// Header names match case-insensitively at the line's start, and a later duplicate line overrides
// an earlier one. For "Messages-Waiting: yes\r\nVoice-Message: 2/8 (0/2)\r\n", strtoul stops at
// '/' and newMessages is 2. A body saying "no" gives 0 whatever the count, and "yes" with no
// Voice-Message line gives 1.
TMessageSummary ParseMessageSummary(std::string_view body) {
    TMessageSummary summary;
    bool waiting = false, counted = false;
    for (size_t start = 0; start < body.size();) {
        const size_t end = body.find('\n', start);
        // For a last line with no '\n', npos as the length takes the rest of the body.
        const std::string_view line = body.substr(start, end == std::string_view::npos ? end : end - start);
        const size_t colon = line.find(':');
        const std::string_view value =
            colon == std::string_view::npos ? std::string_view() : trimmed(line.substr(colon + 1));
        if (startsWithIgnoringCase(line, "Messages-Waiting:")) {
            waiting = startsWithIgnoringCase(value, "yes");
        } else if (startsWithIgnoringCase(line, "Message-Account:")) {
            summary.account = std::string(value);
        } else if (startsWithIgnoringCase(line, "Voice-Message:")) {
            // "new/old (urgent new/urgent old)"
            summary.newMessages = std::uint32_t(std::strtoul(std::string(value).c_str(), nullptr, 10));
            // A count that is not a number reads as 0 and still counts, so it is not raised to 1
            // below.
            counted = true;
        }
        if (end == std::string_view::npos)
            break;
        start = end + 1;
    }
    if (!waiting)
        summary.newMessages = 0;
    else if (!counted)
        summary.newMessages = 1;
    return summary;
}

TMessageWaiting::TMessageWaiting(struct sipevent_sock* eventSocket, TSetup waitingSetup)
    : setup(std::move(waitingSetup)), socket(eventSocket) {}

TMessageWaiting::~TMessageWaiting() {
    mem_deref(subscription);
}

void TMessageWaiting::Start() {
    // closeHandler clears subscription, which lets a later Start subscribe again.
    if (subscription)
        return;
    const char* routes[] = {setup.route.c_str()};
    // When the call fails, the pointer is cleared so the next Start tries again.
    if (sipevent_subscribe(&subscription, socket, setup.aor.c_str(),
                           setup.fromName.empty() ? nullptr : setup.fromName.c_str(), setup.aor.c_str(),
                           "message-summary", nullptr, expiresSeconds, setup.contactUser.c_str(),
                           setup.route.empty() ? nullptr : routes, setup.route.empty() ? 0 : 1,
                           setup.authHandler, setup.authArg, false, nullptr, notifyHandler, closeHandler,
                           this, "Accept: application/simple-message-summary\r\n") != 0)
        subscription = nullptr;
}

void TMessageWaiting::notifyHandler(struct sip* sip, const struct sip_msg* msg, void* arg) {
    auto* self = static_cast<TMessageWaiting*>(arg);
    // Takes the bytes left in the message buffer from its current position.
    const std::string body(reinterpret_cast<const char*>(mbuf_buf(msg->mb)), mbuf_get_left(msg->mb));
    // An empty NOTIFY reports nothing, but it is still answered below.
    if (!body.empty())
        self->setup.report(ParseMessageSummary(body));
    sip_treply(nullptr, sip, msg, 200, "OK");
}

void TMessageWaiting::closeHandler(int, const struct sip_msg*, const struct sipevent_substate*, void* arg) {
    // The next successful registration subscribes again.
    auto* self = static_cast<TMessageWaiting*>(arg);
    // mem_deref yields null, so this both releases the subscription and clears the pointer that
    // Start checks.
    self->subscription = static_cast<struct sipsub*>(mem_deref(self->subscription));
}

} // namespace korvex
