/*
 * Drives one REFER transfer. Start creates the implicit subscription with this object as the
 * handlers' argument, notifyHandler acknowledges each NOTIFY and reads its sipfrag status, and
 * closeHandler reports the subscription's end. Both paths end in finish, whose flag lets done run
 * once. The destructor sets that flag first, so releasing the subscription reports nothing.
 */
#include "Transfer.h"

extern "C" {
#include <re.h>
}

#include <cctype>

namespace korvex {

// Example: "SIP/2.0 486 Busy Here" gives 486. A non-digit among the three characters after the
// prefix, or a code outside 100–699, gives 0.
int SipfragStatus(std::string_view body) {
    constexpr std::string_view prefix = "SIP/2.0 ";
    if (body.substr(0, prefix.size()) != prefix || body.size() < prefix.size() + 3)
        return 0;
    int status = 0;
    for (const char digit : body.substr(prefix.size(), 3)) {
        if (!std::isdigit(static_cast<unsigned char>(digit)))
            return 0;
        status = status * 10 + (digit - '0');
    }
    return status >= 100 && status < 700 ? status : 0;
}

// Example: "a@b;c" becomes "a%40b%3Bc", with each other byte written as % and two uppercase hex
// digits.
std::string UriEscaped(std::string_view text) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (std::isalnum(byte) || c == '-' || c == '_' || c == '.' || c == '~') {
            out.push_back(c);
        } else {
            out.push_back('%');
            out.push_back(hex[byte >> 4]);
            out.push_back(hex[byte & 0x0F]);
        }
    }
    return out;
}

TTransfer::TTransfer(TSetup transferSetup, TDone whenDone)
    : setup(std::move(transferSetup)), done(std::move(whenDone)) {}

TTransfer::~TTransfer() {
    finished = true; // dereferencing ends the subscription; nobody is told any more
    mem_deref(subscription);
}

int TTransfer::Start(const std::string& referTo) {
    return sipevent_drefer(&subscription, setup.socket, setup.dialog, setup.contactUser.c_str(),
                           setup.authHandler, setup.authArg, false, notifyHandler, closeHandler, this,
                           "Refer-To: <%s>\r\n", referTo.c_str());
}

void TTransfer::notifyHandler(struct sip* sip, const struct sip_msg* msg, void* arg) {
    auto* transfer = static_cast<TTransfer*>(arg);
    sip_treply(nullptr, sip, msg, 200, "OK");
    if (!msg_ctype_cmp(&msg->ctyp, "message", "sipfrag"))
        return;
    const int status = SipfragStatus(
        std::string_view(reinterpret_cast<const char*>(mbuf_buf(msg->mb)), mbuf_get_left(msg->mb)));
    // 1xx statuses and NOTIFYs without a status line leave the transfer waiting.
    if (status >= 200)
        transfer->finish(status);
}

void TTransfer::closeHandler(int, const struct sip_msg*, const struct sipevent_substate*, void* arg) {
    static_cast<TTransfer*>(arg)->finish(0);
}

void TTransfer::finish(int status) {
    if (finished)
        return;
    finished = true;
    done(status); // last: it may free this
}

} // namespace korvex
