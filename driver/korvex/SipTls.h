// SIP over TLS with the server verified: libre's TLS context with OpenSSL's peer verification switched
// on (chain to the system's CA store or the profile's trust file, and the gateway's host name or IP).
#pragma once

#include <re.h>

#include <string>

struct x509_store_ctx_st;

namespace korvex {

struct TTlsSettings {
    std::string host;              // the gateway as the profile names it: its certificate must name it
    std::string trustFile;         // a CA or the server's own certificate, trusted beside the system's
    std::string clientCertificate; // PEM with our certificate and its key
};

// Driver thread only.
class TSipTls {
public:
    TSipTls() = default;
    ~TSipTls();
    TSipTls(const TSipTls&) = delete;
    TSipTls& operator=(const TSipTls&) = delete;

    // 0, or an errno value and a reason the user can act on.
    int Create(const TTlsSettings& settings, std::string& error);
    struct tls* Context() const {
        return tls;
    }
    // Why the last connection failed, when its server's certificate was not accepted; else "".
    const std::string& Refusal() const { return refusal; }
    void ClearRefusal() { refusal.clear(); }

private:
    static int verify(int ok, ::x509_store_ctx_st* store);

    struct tls* tls = nullptr;
    std::string refusal;
};

} // namespace korvex
