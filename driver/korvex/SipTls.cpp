// libre 1.1 connects SIP over TLS without looking at the server's certificate; the verification is
// switched on in its OpenSSL context here, so a TLS profile never talks to an unverified server.
#include "SipTls.h"

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509_vfy.h>
#include <openssl/x509v3.h>

#include <cstring>

extern "C" struct ssl_ctx_st* tls_openssl_context(const struct tls* tls);

namespace korvex {

namespace {
int contextIndex() {
    static const int index = SSL_CTX_get_ex_new_index(0, nullptr, nullptr, nullptr, nullptr);
    return index;
}

bool isIpAddress(const std::string& host) {
    struct sa addr;
    return sa_set_str(&addr, host.c_str(), 0) == 0;
}
} // namespace

TSipTls::~TSipTls() {
    tls = static_cast<struct tls*>(mem_deref(tls));
}

int TSipTls::Create(const TTlsSettings& settings, std::string& error) {
    const char* own = settings.clientCertificate.empty() ? nullptr : settings.clientCertificate.c_str();
    int err = tls_alloc(&tls, TLS_METHOD_SSLV23, own, nullptr);
    if (err) {
        error = own ? "TLS: the client certificate " + settings.clientCertificate +
                          " (with its key) cannot be used"
                    : std::string("TLS: ") + std::strerror(err);
        return err;
    }
    SSL_CTX* ctx = tls_openssl_context(tls);
    SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION);
    if (SSL_CTX_set_default_verify_paths(ctx) != 1)
        ERR_clear_error(); // no system store: only the profile's trust file can vouch for the server
    if (!settings.trustFile.empty() && tls_add_ca(tls, settings.trustFile.c_str())) {
        error = "TLS: the server certificate file " + settings.trustFile + " cannot be read";
        return EINVAL;
    }
    // The name is checked on the context, so every connection (new ones after a drop too) checks it.
    X509_VERIFY_PARAM* param = SSL_CTX_get0_param(ctx);
    X509_VERIFY_PARAM_set_hostflags(param, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
    const int named = isIpAddress(settings.host)
                          ? X509_VERIFY_PARAM_set1_ip_asc(param, settings.host.c_str())
                          : X509_VERIFY_PARAM_set1_host(param, settings.host.c_str(), 0);
    if (settings.host.empty() || named != 1) {
        ERR_clear_error();
        error = "TLS: no gateway host name to verify the server against";
        return EINVAL;
    }
    SSL_CTX_set_ex_data(ctx, contextIndex(), this);
    SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER, verify);
    return 0;
}

int TSipTls::verify(int ok, X509_STORE_CTX* store) {
    if (ok)
        return ok;
    auto* ssl = static_cast<SSL*>(X509_STORE_CTX_get_ex_data(store, SSL_get_ex_data_X509_STORE_CTX_idx()));
    auto* self =
        ssl ? static_cast<TSipTls*>(SSL_CTX_get_ex_data(SSL_get_SSL_CTX(ssl), contextIndex())) : nullptr;
    if (self)
        self->refusal = std::string("TLS: server certificate not accepted: ") +
                        X509_verify_cert_error_string(X509_STORE_CTX_get_error(store));
    return 0;
}

} // namespace korvex
