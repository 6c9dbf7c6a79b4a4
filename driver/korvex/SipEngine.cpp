// The driver thread: libre's main loop, the SIP stack, registration, short messages, call slots and
// the speech clock.
#include "SipEngine.h"
#include "ThreadRole.h"

#include "CauseMap.h"
#include "QosMarks.h"
#include "RequestScreen.h"
#include "SipCall.h"
#include "SipText.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <pthread.h>
#include <sys/time.h>

namespace korvex {

namespace {
// One speech block per tick; the clock keeps this period on average.
constexpr std::uint64_t TickMs = 20;
// 1000 / 20 = 50, so every 50th tick marks a second for statistics and the silence check.
constexpr unsigned TicksPerSecond = 1000 / TickMs;
// How long shutdown waits for the goodbye transactions before forceExit ends the loop.
constexpr std::uint64_t ShutdownLimitMs = 1500;
// An established call that is not held and gets no speech for this long is failed with 408.
constexpr std::uint64_t RtpTimeoutMs = 30000;
constexpr std::uint64_t NetworkCheckMs = 5000;
// Counts every entry in calls, ended ones still waiting to be freed included; new INVITEs beyond
// it get 486.
constexpr std::size_t MaxCalls = 16;
// The transferred party's call to the target failed, or the REFER was refused: the network's error.
constexpr std::uint16_t TransferFailed = 0x3303;
// Challenges per REGISTER that get credentials; registerResponse resets the count.
constexpr int MaxRegisterChallenges = 2;
constexpr std::size_t MaxMessageText = 254; // one CAPI struct; longer texts are refused, not cut
constexpr const char* UserAgent = "Korvex/1.0";
// Sent in the Allow header of our OPTIONS answer.
constexpr const char* AllowedMethods = "INVITE, ACK, BYE, CANCEL, OPTIONS, INFO, MESSAGE";

// A MESSAGE on its way: the request, its credentials and the dialog it uses.
struct TMessageRequest {
    // Kept so the response handler can report through the engine's events.
    TSipEngine* engine = nullptr;
    // The outstanding request; a resend after a challenge replaces it.
    struct sip_request* request = nullptr;
    struct sip_dialog* dialog = nullptr;
    // Keeps the challenge state between the first attempt and the authenticated resend.
    struct sip_auth* auth = nullptr;
    // Kept whole, since the resend after a challenge builds the body again.
    std::string text;
};

// The block comes from mem_zalloc and is built with placement new, so its libre references go
// first and the C++ destructor must be run by hand.
void messageRequestDestructor(void* arg) {
    auto* m = static_cast<TMessageRequest*>(arg);
    mem_deref(m->request);
    mem_deref(m->dialog);
    mem_deref(m->auth);
    m->~TMessageRequest();
}

// Declared ahead because messageResponse resends through it.
int sendMessage(TMessageRequest* m);

// A 401 or 407 that authenticates and resends waits for the new response with m still alive;
// provisionals also wait. Anything else gives one result text and frees m. Example: 404 Not Found
// gives "Message not sent: 404 Not Found".
void messageResponse(int err, const struct sip_msg* msg, void* arg) {
    auto* m = static_cast<TMessageRequest*>(arg);
    if (!err && msg && (msg->scode == 401 || msg->scode == 407) && !sip_auth_authenticate(m->auth, msg) &&
        !sendMessage(m)) {
        return;
    }
    if (!err && msg && msg->scode < 200)
        return;
    std::string status;
    if (err || !msg)
        status = std::string("Message not sent: ") + std::strerror(err ? err : EPROTO);
    else if (msg->scode < 300)
        status = "Message sent";
    else
        status = "Message not sent: " + std::to_string(msg->scode) + " " + BoundedText(msg->reason, 128);
    m->engine->Events().MessageResult(status);
    mem_deref(m);
}

// m is the handler's argument, and the request handle is stored in m->request.
int sendMessage(TMessageRequest* m) {
    return sip_drequestf(&m->request, m->engine->Sip(), true, "MESSAGE", m->dialog, 0, m->auth, nullptr,
                         messageResponse, m,
                         "Content-Type: text/plain;charset=UTF-8\r\n"
                         "Content-Length: %zu\r\n"
                         "\r\n%s",
                         m->text.size(), m->text.c_str());
}
} // namespace

// clock and exitTimer are initialised so tmr_cancel works on them even if they never ran.
TSipEngine::TSipEngine(TKorvexAccount acc, TEngineEvents& ev) : account(std::move(acc)), events(ev) {
    tmr_init(&clock);
    tmr_init(&exitTimer);
}

TSipEngine::~TSipEngine() {
    Stop();
}

// Blocks until the thread reports; an empty string means the loop is running. On failure the
// thread returns right after its report, so the join ends at once.
bool TSipEngine::Start(std::string& error) {
    // The thread reports through a promise, whose state both sides own: it may still be inside its
    // report when this returns, and a wake-up on a condition variable of this frame once it was gone
    // could block the thread for good (RELEASE then never returned).
    std::promise<std::string> ready;
    std::future<std::string> result = ready.get_future();
    thread = std::thread(&TSipEngine::run, this, std::move(ready));
    error = result.get();
    if (!error.empty()) {
        thread.join();
        return false;
    }
    return true;
}

// Order: libre, then the stack, then Post is opened, then the report; after the loop Post is
// closed, leftover work is run, and the stack and libre are taken down.
void TSipEngine::run(std::promise<std::string> ready) {
    pthread_setname_np(pthread_self(), "korvex-sip"); // found by name in diagnostics and benchmarks
    platform::ClaimThreadRole(platform::DriverThread);
    std::string failure;
    int err = libre_init();
    if (err)
        failure = std::string("libre_init: ") + std::strerror(err);
    else if (setup(failure))
        teardown();
    if (failure.empty()) {
        {
            std::lock_guard lock(postMutex);
            // Before this Post refuses work; startReach below posts its result, so accepting must
            // be on first.
            accepting = true;
        }
        startReach(); // its answer is posted
    }
    ready.set_value(failure);
    if (!failure.empty()) {
        // libre_close only balances a libre_init that succeeded.
        if (!err)
            libre_close();
        return;
    }
    re_main(nullptr);
    {
        std::lock_guard lock(postMutex);
        accepting = false;
    }
    // Work posted before accepting went off, but not yet run, runs here while the stack still
    // exists.
    drainPosted();
    teardown();
    libre_close();
}

// The gateway, or the realm when there is none, decides the address family and local address; then
// DNS, the stack, NAT discovery, transports, listeners, subscriptions and the wake-up queue
// follow, each only if all before succeeded.
int TSipEngine::setup(std::string& error) {
    std::string gatewayHost;
    std::uint16_t gatewayPort = 0;
    SplitHostPort(account.gateway.empty() ? account.realm : account.gateway, gatewayHost, gatewayPort);
    // A host name (or no gateway) is reached over IPv6 only when the profile asks for it; an address
    // says its family itself, but an IPv6 one needs the profile's consent too.
    struct sa literal;
    // sa_set_str fails on a host name, so only a literal IPv6 address sets this.
    const bool ipv6Literal = !sa_set_str(&literal, gatewayHost.c_str(), 0) && sa_af(&literal) == AF_INET6;
    if (ipv6Literal && !account.ipv6 && !account.dualStack) {
        // Setup still succeeds; the error is shown when listening is switched on, and the network
        // watch is not started.
        account.error = "the gateway is an IPv6 address, but IPv6 is off in the profile";
        sa_set_str(&localIp, "127.0.0.1", 0); // nothing is sent: the stack only needs an address to start
    } else if (!localAddressNow(localIp)) {
        error = account.ipv6 ? "no local IPv6 address" : "no local network address";
        return EADDRNOTAVAIL;
    }
    struct sa nameServers[4];
    std::uint32_t count = 4;
    char domain[64] = "";
    if (dns_srv_get(domain, sizeof(domain), nameServers, &count) || count == 0) {
        sa_set_str(&nameServers[0], "127.0.0.1", 53);
        count = 1;
    }
    int err = dnsc_alloc(&dns, nullptr, nameServers, count);
    err = err ? err : sip_alloc(&sip, dns, 32, 32, 32, UserAgent, exitHandler, this);
    struct sa laddr = localIp;
    sa_set_port(&laddr, static_cast<std::uint16_t>(account.localPort));
    if (!err && account.transport == TTransport::Udp)
        natStatus = nat.Discover(account.stun, laddr);
    if (!err) {
        err = listenOn(laddr);
        if (!err && account.qos)
            MarkSocketsOf(laddr, nullptr, DscpSignalling);
        if (err)
            error =
                "cannot listen on SIP port " + std::to_string(account.localPort) + ": " + std::strerror(err);
    }
    // Our own listener sees requests first, so bad ones are refused before a session sees them.
    err = err ? err : sip_listen(&listener, sip, true, requestHandler, this);
    // Sees responses, so the answers of extra forks can be caught in onResponse.
    err = err ? err : sip_listen(&responseListener, sip, false, responseHandler, this);
    if (!err)
        forkCloser = std::make_unique<TForkCloser>(sip);
    struct sa udpLocal;
    // The probe goes out from the UDP transport's own local address, read back from the stack.
    if (!err && !sip_transp_laddr(sip, &udpLocal, SIP_TRANSP_UDP, nullptr))
        intake.SendProbe(sip, udpLocal);
    err = err ? err : sipsess_listen(&sessionSocket, sip, 32, connectHandler, this);
    err = err ? err : startSubscriptions();
    err = err ? err : mqueue_alloc(&queue, mqueueHandler, this);
    if (!err && account.neighbours)
        startNeighbours();
    if (err && error.empty())
        error = std::string("SIP stack: ") + std::strerror(err);
    if (!err && account.error.empty())
        tmr_start(
            &networkTimer, NetworkCheckMs, [](void* arg) { static_cast<TSipEngine*>(arg)->watchNetwork(); },
            this);
    // A nonzero result leaves error filled: setup's own text when there was one, else the generic
    // one.
    return err;
}

// Calls are freed before the stack goes, so their sessions are released while sip still exists;
// every handle is cleared as it goes.
void TSipEngine::teardown() {
    tmr_cancel(&clock);
    tmr_cancel(&exitTimer);
    tmr_cancel(&registerTimer);
    tmr_cancel(&networkTimer);
    calls.clear();
    forkCloser.reset();
    cancellers.clear();
    retired.clear();
    stopSubscriptions();
    registration = static_cast<struct sipreg*>(mem_deref(registration));
    listener = static_cast<struct sip_lsnr*>(mem_deref(listener));
    responseListener = static_cast<struct sip_lsnr*>(mem_deref(responseListener));
    sessionSocket = static_cast<struct sipsess_sock*>(mem_deref(sessionSocket));
    // The stack was never closed (setup failed or shutdown never began): closed at once and freed.
    if (sip && !sipClosed) {
        sip_close(sip, true);
        sip = static_cast<struct sip*>(mem_deref(sip));
    } else if (sip) {
        // sip_close gave up our reference; the stack then keeps itself alive until its exit handler
        // has run, and this last dereference frees it. Transactions still open after the time
        // limit are aborted first.
        if (!sipExited)
            sip_close(sip, true);
        sip = sipExited ? static_cast<struct sip*>(mem_deref(sip)) : nullptr;
    }
    queue = static_cast<struct mqueue*>(mem_deref(queue));
    dns = static_cast<struct dnsc*>(mem_deref(dns));
    // Port mappings live on the gateway, so they are removed while the network is still up.
    nat.StopPortMapping(); // the gateway's forwards are taken away
    tls.reset();
    neighbours.reset();
}

// The found callback only posts, so the event reaches the program from the loop.
void TSipEngine::startNeighbours() {
    neighbours = std::make_unique<TNeighbours>(
        account.user, static_cast<std::uint16_t>(account.localPort), UserAgent,
        [this](const TNeighbour& found) { Post([this, found] { events.NeighbourChanged(found); }); });
    // A failed start leaves no neighbours, so shutdown has nothing to take back.
    if (!neighbours->Start())
        neighbours.reset();
}

// beginShutdown runs on the driver thread; the join waits for re_main to end and for run's
// teardown.
void TSipEngine::Stop() {
    if (!thread.joinable())
        return;
    Post([this] { beginShutdown(); });
    thread.join();
}

// Refuses work before start and once shutdown began; the work is queued under the lock before the
// loop is woken.
bool TSipEngine::Post(std::function<void()> work) {
    std::lock_guard lock(postMutex);
    if (!accepting)
        return false;
    posted.push_back(std::move(work));
    // The queue entry only wakes the loop; the work itself stays in `posted`.
    return mqueue_push(queue, 0, nullptr) == 0;
}

void TSipEngine::mqueueHandler(int, void*, void* arg) {
    static_cast<TSipEngine*>(arg)->drainPosted();
}

// Each item runs outside the lock, so it may Post more; those join the back and run in the same
// drain.
void TSipEngine::drainPosted() {
    for (;;) {
        std::function<void()> work;
        {
            std::lock_guard lock(postMutex);
            if (posted.empty())
                return;
            work = std::move(posted.front());
            posted.pop_front();
        }
        work();
    }
}

// Runs once. The clock and keep-alives stop, then everything whose release sends a goodbye is
// dropped; exitTimer caps the wait for those at 1.5 s.
void TSipEngine::beginShutdown() {
    if (shuttingDown)
        return;
    shuttingDown = true;
    {
        std::lock_guard lock(postMutex);
        accepting = false;
    }
    tmr_cancel(&clock);
    nat.StopKeepAlive();
    neighbours.reset(); // says goodbye on the network
    // Dropping the sessions, the subscriptions and the registration sends BYE/CANCEL, un-SUBSCRIBE
    // and the un-REGISTER; the stack calls exitHandler once those transactions are done.
    calls.clear();
    forkCloser.reset();
    cancellers.clear();
    retired.clear();
    stopSubscriptions();
    registration = static_cast<struct sipreg*>(mem_deref(registration));
    listener = static_cast<struct sip_lsnr*>(mem_deref(listener));
    responseListener = static_cast<struct sip_lsnr*>(mem_deref(responseListener));
    sessionSocket = static_cast<struct sipsess_sock*>(mem_deref(sessionSocket));
    tmr_start(&exitTimer, ShutdownLimitMs, forceExit, this);
    // Tells teardown the stack was already closed, so it only forces what is left.
    sipClosed = true;
    sip_close(sip, false);
}

// Set before the loop ends, so teardown knows the stack finished on its own and can free it.
void TSipEngine::exitHandler(void* arg) {
    static_cast<TSipEngine*>(arg)->sipExited = true;
    re_cancel();
}

// Ends the loop although transactions are open; teardown then closes the stack with force.
void TSipEngine::forceExit(void*) {
    re_cancel();
}

// Example: challenges 1 and 2 get the credentials; the third returns EAUTH.
int TSipEngine::RegisterAuthHandler(char** user, char** pass, const char* realm, void* arg) {
    // The first challenge and one more (a stale nonce) get the credentials; a third means the server
    // refuses them, and every further attempt would be one more failed login there.
    auto* engine = static_cast<TSipEngine*>(arg);
    if (++engine->registerChallenges > MaxRegisterChallenges)
        return EAUTH;
    return AuthHandler(user, pass, realm, arg);
}

// The auth user when set, else the user; the two results are ORed, so either failure gives
// nonzero. The realm is not used.
int TSipEngine::AuthHandler(char** user, char** pass, const char*, void* arg) {
    auto* engine = static_cast<TSipEngine*>(arg);
    const TKorvexAccount& a = engine->account;
    int err = str_dup(user, a.authUser.empty() ? a.user.c_str() : a.authUser.c_str());
    err |= str_dup(pass, a.password.c_str());
    return err;
}

std::string TSipEngine::OutboundRoute() const {
    std::string host;
    std::uint16_t port = 0;
    SplitHostPort(account.gateway, host, port);
    if (host.empty())
        return {};
    std::string route = "sip:" + (host.find(':') != std::string::npos ? "[" + host + "]" : host);
    if (port)
        route += ":" + std::to_string(port);
    // The stack marks every route it is given as a loose router (";lr") itself.
    return route + TransportParameter(account.transport);
}

// UDP profiles get UDP only, TCP profiles UDP and TCP, TLS profiles TLS only.
int TSipEngine::addTransports(const struct sa& laddr) {
    if (account.transport != TTransport::Tls) {
        const int err = sip_transp_add(sip, SIP_TRANSP_UDP, &laddr);
        return err || account.transport == TTransport::Udp ? err
                                                           : sip_transp_add(sip, SIP_TRANSP_TCP, &laddr);
    }
    // A TLS profile has no plain transport at all: nothing can go out or come in unencrypted. When the
    // TLS context cannot be made, it has none, and the reason comes with the registration report.
    if (!tls) {
        tls = std::make_unique<TSipTls>();
        std::string host;
        std::uint16_t port = 0;
        SplitHostPort(account.gateway.empty() ? account.realm : account.gateway, host, port);
        std::string failure;
        if (tls->Create({host, account.trustFile, account.clientCertificate}, failure))
            account.error = failure;
    }
    // With a TLS failure this returns 0, so setup goes on and the error reaches the program with
    // the registration report.
    return account.error.empty() ? sip_transp_add(sip, SIP_TRANSP_TLS, &laddr, tls->Context()) : 0;
}

// In dual stack the second family gets its own transport; a failure in the first is returned
// before it is tried.
int TSipEngine::listenOn(const struct sa& laddr) {
    int err = addTransports(laddr);
    if (err || !account.dualStack)
        return err;
    // The other family on the same port: its default address, else its loopback address, so that
    // the phone is reachable in both at least on this machine.
    const int other = sa_af(&laddr) == AF_INET6 ? AF_INET : AF_INET6;
    struct sa second, first;
    if (!LocalAddressTowards("", other, second))
        sa_set_str(&second, other == AF_INET6 ? "::1" : "127.0.0.1", 0);
    const enum sip_transp tp = account.transport == TTransport::Tls ? SIP_TRANSP_TLS : SIP_TRANSP_UDP;
    // The second transport uses the port the first actually got, so a local port of 0 still gives
    // both families one port; laddr's port is used if it cannot be read.
    sa_set_port(&second, sip_transp_laddr(sip, &first, tp, nullptr) ? sa_port(&laddr) : sa_port(&first));
    return addTransports(second);
}

// Example: local IPv4 address in dual stack and a hop of 2001:db8::5 give our IPv6 address toward
// it; names and same-family hops get localIp.
struct sa TSipEngine::SpeechAddressTowards(const std::string& hop) const {
    struct sa target, local;
    if (account.dualStack && !sa_set_str(&target, hop.c_str(), 0) && sa_af(&target) != sa_af(&localIp) &&
        LocalAddressTowards(hop, sa_af(&target), local))
        return local;
    return localIp;
}

// Asks which local address of the profile's family leads toward the gateway, or toward the realm
// when there is none.
bool TSipEngine::localAddressNow(struct sa& address) const {
    std::string host;
    std::uint16_t port = 0;
    SplitHostPort(account.gateway.empty() ? account.realm : account.gateway, host, port);
    return LocalAddressTowards(host, account.ipv6 ? AF_INET6 : AF_INET, address);
}

// Re-arms first, so every return keeps the watch running. A lost network is reported once; on
// return with the same address it only registers again.
void TSipEngine::watchNetwork() {
    tmr_start(
        &networkTimer, NetworkCheckMs, [](void* arg) { static_cast<TSipEngine*>(arg)->watchNetwork(); },
        this);
    struct sa now;
    if (!localAddressNow(now)) {
        if (!networkLost)
            reportRegistration(TRegState::NotRegistered, "network unreachable");
        networkLost = true;
        return;
    }
    // sa_cmp is true when the addresses match, so changed means a new address.
    const bool changed = !sa_cmp(&now, &localIp, SA_ADDR);
    if (!changed && !networkLost)
        return;
    networkLost = false;
    if (changed) {
        const enum sip_transp tp = account.transport == TTransport::Tls ? SIP_TRANSP_TLS : SIP_TRANSP_UDP;
        struct sa old;
        // The old port is kept so the phone stays on its SIP port; 0 if it cannot be read lets the
        // stack choose.
        const std::uint16_t port = sip_transp_laddr(sip, &old, tp, nullptr) ? 0 : sa_port(&old);
        localIp = now;
        struct sa laddr = now;
        sa_set_port(&laddr, port);
        sip_transp_flush(sip);
        if (const int err = listenOn(laddr)) {
            reportRegistration(TRegState::NotRegistered,
                               std::string("IP address changed: ") + std::strerror(err));
            return;
        }
        // A fresh intake, with a new probe from the new address.
        intake = TUdpIntake();
        struct sa udpLocal;
        if (!sip_transp_laddr(sip, &udpLocal, SIP_TRANSP_UDP, nullptr))
            intake.SendProbe(sip, udpLocal);
        nat.StopPortMapping(); // the gateway forwarded to the old address
        startReach();
        reportRegistration(TRegState::NotRegistered, "IP address changed");
    }
    // Registers again after any change or return, not only after a change of address.
    if (listening && account.registerOn)
        registerNow();
}

// ---- registration ----

void TSipEngine::SetListening(bool on) {
    // Off drops the registration, which un-registers, and stops its keep-alives and retry.
    listening = on;
    if (!on) {
        nat.StopKeepAlive();
        tmr_cancel(&registerTimer);
        registration = static_cast<struct sipreg*>(mem_deref(registration));
        reportRegistration(TRegState::NotRegistered, "");
        return;
    }
    // A profile error blocks registration; it is reported each time listening goes on.
    if (!account.error.empty()) {
        reportRegistration(TRegState::NotRegistered, account.error);
        return;
    }
    if (!account.registerOn) {
        reportRegistration(TRegState::NotRegistered, "");
        return;
    }
    // A live registration is kept (dropping it would un-register); a failed one starts afresh.
    if (registration && sipreg_registered(registration))
        return;
    registerNow();
}

// Drops any current registration first, so only one exists; the registrar URI is built like
// OutboundRoute's.
void TSipEngine::registerNow() {
    tmr_cancel(&registerTimer);
    registration = static_cast<struct sipreg*>(mem_deref(registration));
    std::string host;
    std::uint16_t port = 0;
    SplitHostPort(account.gateway, host, port);
    if (host.empty()) {
        reportRegistration(TRegState::NotRegistered, "no gateway in the profile");
        return;
    }
    std::string registrar = "sip:" + (host.find(':') != std::string::npos ? "[" + host + "]" : host);
    if (port)
        registrar += ":" + std::to_string(port);
    registrar += TransportParameter(account.transport);
    if (tls)
        tls->ClearRefusal();
    const std::string aor = account.Aor();
    // Registering is reported before the request, so a synchronous failure below replaces it.
    reportRegistration(TRegState::Registering, "");
    const int err =
        sipreg_register(&registration, sip, registrar.c_str(), aor.c_str(),
                        account.displayName.empty() ? nullptr : account.displayName.c_str(), aor.c_str(),
                        static_cast<std::uint32_t>(account.registerPeriod), account.user.c_str(), nullptr, 0,
                        0, RegisterAuthHandler, this, false, registerResponse, this, nullptr, nullptr);
    if (err)
        reportRegistration(TRegState::NotRegistered, std::strerror(err));
}

// The timer then calls registerNow, which starts a fresh registration.
void TSipEngine::registerAfter(std::uint32_t seconds) {
    registration = static_cast<struct sipreg*>(mem_deref(registration)); // its own retry would come first
    tmr_start(
        &registerTimer, std::uint64_t(seconds) * 1000,
        [](void* arg) { static_cast<TSipEngine*>(arg)->registerNow(); }, this);
}

// Success resets the counts, starts keep-alives toward the registrar's source and reports.
// passwordAccepted is true only on the first success after a typed password.
void TSipEngine::registerResponse(int err, const struct sip_msg* msg, void* arg) {
    auto* engine = static_cast<TSipEngine*>(arg);
    engine->registerChallenges = 0; // the next REGISTER (a refresh, a retry) starts afresh
    if (!err && msg && msg->scode >= 200 && msg->scode < 300) {
        engine->registerFailures = 0;
        const bool accepted = engine->typedPassword && engine->regState != TRegState::Registered;
        engine->nat.KeepAlive(engine->sip, msg->tp, msg->src);
        // Over TCP or TLS the connection may be new, so its sockets are marked once more.
        if (engine->account.qos && msg->tp != SIP_TRANSP_UDP) // the connection to the registrar is new
            MarkSocketsOf(engine->localIp, &msg->src, DscpSignalling);
        engine->reportRegistration(TRegState::Registered, engine->reachStatus(), accepted);
        if (engine->prompted || engine->typedPassword)
            engine->events.PasswordPrompt(""); // closes the dialog
        engine->prompted = engine->typedPassword = false;
        return;
    }
    // Codes that count as a refused login, for the password prompt.
    const bool refusedLogin = msg && (msg->scode == 401 || msg->scode == 403 || msg->scode == 407);
    std::string reason = msg ? std::to_string(msg->scode) + " " + BoundedText(msg->reason, 128)
                             : engine->TransportFailure(err);
    // A server that says when to come back is asked again then; otherwise the stack tries again after
    // a wait that doubles with each failure in a row, and the status says how long it may be.
    if (const std::uint32_t wait = RetryAfterSeconds(msg)) {
        reason += " (again in " + std::to_string(wait) + " s)";
        // Posted, so the registration is not dereferenced inside its own response handler.
        engine->Post([engine, wait] { engine->registerAfter(wait); });
    } else {
        // Example: the third failure in a row shows the bound RegisterRetryBound(3) in the status.
        reason += " (again within " + std::to_string(RegisterRetryBound(++engine->registerFailures)) + " s)";
    }
    engine->reportRegistration(TRegState::NotRegistered, reason);
    // A refused or missing password: ask the user once, until an answer comes.
    if (refusedLogin && !engine->prompted) {
        engine->prompted = true;
        engine->events.PasswordPrompt("Password for " + engine->account.Aor());
    }
}

// The public contact is refreshed either way; mapping runs only with UPnP on and no profile error,
// and forwards the SIP port only for UDP with a readable local address.
void TSipEngine::startReach() {
    updatePublicContact();
    if (!account.upnp || !account.error.empty())
        return;
    struct sa sipAddress = localIp;
    const bool forwardSip =
        account.transport == TTransport::Udp && !sip_transp_laddr(sip, &sipAddress, SIP_TRANSP_UDP, nullptr);
    nat.StartPortMapping(sipAddress, forwardSip, [this](const TGatewayFound& result) {
        Post([this, result] { gatewayFound(result); });
    });
}

// Runs on the driver thread through Post; a registered state is reported again so the reach status
// shows the gateway's result.
void TSipEngine::gatewayFound(const TGatewayFound& result) {
    nat.GatewayFound(result);
    gatewayStatus = result.status;
    // A registration made before the gateway answered names the local address: it is taken back while
    // its un-REGISTER still names that address, then made anew with the public one.
    struct sa outside;
    const bool renew = registration && nat.PublicSip(outside);
    if (renew)
        registration = static_cast<struct sipreg*>(mem_deref(registration));
    updatePublicContact();
    if (renew)
        registerNow();
    else if (regState == TRegState::Registered)
        reportRegistration(regState, reachStatus());
}

// Both texts stay empty unless a UDP address and a public SIP address are known, so the intake is
// cleared then.
void TSipEngine::updatePublicContact() {
    struct sa local, outside;
    char localText[64] = "", outsideText[64] = "";
    if (!sip_transp_laddr(sip, &local, SIP_TRANSP_UDP, nullptr) && nat.PublicSip(outside)) {
        re_snprintf(localText, sizeof(localText), "%J", &local);
        re_snprintf(outsideText, sizeof(outsideText), "%J", &outside);
    }
    intake.SetPublicContact(localText, outsideText);
}

// Example: "A" and "" give "A"; "A" and "B" give "A; B".
std::string TSipEngine::reachStatus() const {
    return natStatus.empty() || gatewayStatus.empty() ? natStatus + gatewayStatus
                                                      : natStatus + "; " + gatewayStatus;
}

// The mailbox starts on every Registered report, before the duplicate check, so refreshes reach it
// too; the program is told only when state or reason changes.
void TSipEngine::reportRegistration(TRegState state, const std::string& reason, bool passwordAccepted) {
    // The mailbox's state comes with the registered account.
    if (state == TRegState::Registered && account.messageWaiting && messageWaiting)
        messageWaiting->Start();
    if (state == regState && reason == regReason)
        return;
    regState = state;
    regReason = reason;
    events.RegistrationChanged(state, "<" + account.Aor() + ">", reason, passwordAccepted);
}

// prompted is cleared even when the password is not used, so a later refusal asks again.
void TSipEngine::RetryWithPassword(const std::string& password) {
    prompted = false;
    if (password.empty() || !listening || !account.registerOn)
        return;
    account.password = password;
    typedPassword = true;
    registerNow();
}

// ---- calls ----

std::uint16_t TSipEngine::allocatePlci() {
    // Example: lastSlot 0 becomes 1, giving plci 0x0101; after 255 it wraps to 1. Taken values are
    // skipped, and 0 means no slot.
    if (calls.size() >= MaxCalls)
        return 0;
    for (int i = 0; i < 255; ++i) {
        lastSlot = static_cast<std::uint16_t>(lastSlot % 255 + 1);
        const auto plci = static_cast<std::uint16_t>((lastSlot << 8) | 1);
        if (!calls.count(plci))
            return plci;
    }
    return 0;
}

// Ended calls count as gone here, although they stay in calls until Finish's posted erase.
TSipCall* TSipEngine::find(std::uint16_t plci) {
    auto it = calls.find(plci);
    return it == calls.end() || it->second->Ended() ? nullptr : it->second.get();
}

// The call is stored before Open, so the posted Finish finds and erases it; the error is posted so
// it follows the plci this returns.
std::uint16_t TSipEngine::Dial(const std::string& number, bool anonymous) {
    const std::uint16_t plci = allocatePlci();
    if (!plci || shuttingDown)
        return 0;
    auto call = std::make_unique<TSipCall>(*this, plci);
    TSipCall* raw = call.get();
    calls[plci] = std::move(call);
    const std::string uri = DialUri(number, account.Domain());
    int err = raw->Open(SpeechAddressTowards(FirstHopHost(account.gateway, uri)));
    err = err ? err : raw->Connect(uri, anonymous);
    if (err) {
        // Reported after the CONNECT_CONF the caller is about to queue.
        Post([this, plci, err] { Finish(plci, 0, std::strerror(err), 127); });
    }
    return plci;
}

void TSipEngine::Alert(std::uint16_t plci) {
    if (TSipCall* call = find(plci))
        call->Alert();
}

void TSipEngine::Answer(std::uint16_t plci) {
    if (TSipCall* call = find(plci))
        call->Answer();
}

// Example: other held here and call not gives other referred to call's contact; any other case
// refers call to other.
bool TSipEngine::Transfer(std::uint16_t plci, std::uint16_t otherPlci) {
    TSipCall* call = find(plci);
    TSipCall* other = find(otherPlci);
    if (!call || !other || call == other)
        return false;
    // The held party is the one asked to call the other.
    TSipCall* referred = other->HeldHere() && !call->HeldHere() ? other : call;
    TSipCall* target = referred == call ? other : call;
    const std::string referTo = target->TransferTarget();
    if (referTo.empty())
        return false;
    const std::uint16_t referredPlci = referred->Plci(), targetPlci = target->Plci();
    // The callback keeps plcis, not pointers, because the calls may be freed by then; hangUp looks
    // them up again.
    return referred->Refer(referTo, [this, plci, referredPlci, targetPlci](int status) {
        const bool done = status >= 200 && status < 300;
        events.TransferResult(plci, done ? 0 : TransferFailed);
        // Both parties talk to each other now: our two calls end.
        if (done)
            hangUp({referredPlci, targetPlci});
    });
}

bool TSipEngine::PassOn(std::uint16_t plci, const std::string& number) {
    TSipCall* call = find(plci);
    if (!call || number.empty())
        return false;
    // The peer is referred to the number's URI; on success this call ends.
    return call->Refer(DialUri(number, account.Domain()), [this, plci](int status) {
        const bool done = status >= 200 && status < 300;
        events.DeflectResult(plci, done ? 0 : TransferFailed);
        if (done)
            hangUp({plci});
    });
}

void TSipEngine::hangUp(std::initializer_list<std::uint16_t> plcis) {
    for (const std::uint16_t each : plcis)
        if (TSipCall* call = find(each))
            call->Hangup();
}

// Kept until the posted clear runs, after the transfer's callback that got here has returned.
void TSipEngine::Retire(std::unique_ptr<TTransfer> transfer) {
    retired.push_back(std::move(transfer));
    Post([this] { retired.clear(); });
}

bool TSipEngine::CanDeflect(std::uint16_t plci, const std::string& number) {
    TSipCall* call = find(plci);
    return call && !number.empty() && call->CanRedirect();
}

// CanDeflect already found the call, so find returns it again here.
void TSipEngine::Deflect(std::uint16_t plci, const std::string& number) {
    if (CanDeflect(plci, number))
        find(plci)->Redirect(DialUri(number, account.Domain()));
}

void TSipEngine::Reject(std::uint16_t plci, std::uint16_t sipCode, const char* phrase) {
    if (TSipCall* call = find(plci))
        call->Reject(sipCode, phrase);
}

void TSipEngine::Hangup(std::uint16_t plci) {
    if (TSipCall* call = find(plci))
        call->Hangup();
}

void TSipEngine::SetSpeech(std::uint16_t plci, bool on) {
    TSipCall* call = find(plci);
    if (!call)
        return;
    call->Media().SetActive(on);
    if (on)
        StartClock();
}

void TSipEngine::SendSpeech(std::uint16_t plci, const std::uint8_t* bytes, std::size_t size) {
    TSipCall* call = find(plci);
    if (!call)
        return;
    // Whole 16-bit samples only; 321 bytes give 320.
    std::vector<std::uint8_t> speech(bytes, bytes + size - size % 2);
    // Echo is cancelled here only in a conference; otherwise each call's media cancels its own.
    if (conference.On())
        canceller(plci).Clean(reinterpret_cast<std::int16_t*>(speech.data()), speech.size() / 2);
    // Our speech goes into the other participants' mix before it is sent to this call.
    conference.AddOthers(plci, speech);
    call->Media().SendSpeech(speech.data(), speech.size());
}

// Made on first use per plci, and made anew when the app rate changed.
TEchoCanceller& TSipEngine::canceller(std::uint16_t plci) {
    auto& made = cancellers[plci];
    if (!made || made->Rate() != appRate)
        made = std::make_unique<TEchoCanceller>(account.voice, appRate);
    return *made;
}

void TSipEngine::DropSpeechBlock(std::uint16_t plci) {
    if (TSipCall* call = find(plci))
        call->Media().DropBlock();
}

void TSipEngine::DeliverSpeechNow(std::uint16_t plci) {
    TSipCall* call = find(plci);
    if (!call || !call->Media().Active())
        return;
    std::vector<std::uint8_t> block;
    if (call->Media().NextBlock(block))
        events.SpeechBlock(plci, block);
}

bool TSipEngine::SendDigits(std::uint16_t plci, const std::string& digits) {
    TSipCall* call = find(plci);
    if (!call)
        return false;
    // Telephone-events first; INFO only when the media could not send them.
    return call->Media().SendDigits(digits) || call->SendInfoDigits(digits);
}

bool TSipEngine::Hold(std::uint16_t plci, bool hold) {
    TSipCall* call = find(plci);
    if (!call || !call->Hold(hold))
        return false;
    // The clock runs while music plays, since the music is fed on each tick.
    if (call->PlaysHoldMusic())
        StartClock();
    return true;
}

void TSipEngine::Finish(std::uint16_t plci, std::uint16_t code, const std::string& phrase,
                        std::uint8_t cause) {
    events.CallEnded(plci, code, phrase, cause);
    // Freed after the libre handler that got here has returned.
    Post([this, plci] {
        calls.erase(plci);
        cancellers.erase(plci);
    });
}

// Cancellers are made again on use, matching the new mode.
void TSipEngine::SetConference(bool on) {
    conference.SetOn(on);
    // Each call cancels the echo of its own speech; in a conference the echo is of the whole mix.
    cancellers.clear();
    for (auto& [plci, call] : calls)
        call->Media().SetCancelling(!on);
}

void TSipEngine::SetAppRate(std::uint32_t rate) {
    appRate = rate;
    for (auto& [plci, call] : calls)
        call->Media().SetAppRate(rate);
}

// Sets the start of the ideal time line that clockTick follows.
void TSipEngine::StartClock() {
    if (tmr_isrunning(&clock))
        return;
    nextTick = tmr_jiffies() + TickMs;
    tmr_start(&clock, TickMs, clockHandler, this);
}

void TSipEngine::clockHandler(void* arg) {
    static_cast<TSipEngine*>(arg)->clockTick();
}

// Active calls give their blocks; held calls share one music block made per tick. The mix is
// delivered, statistics and the silence check run once a second, and the clock stops when nothing
// is active.
void TSipEngine::clockTick() {
    const bool second = ++tickCount % TicksPerSecond == 0;
    TConference::TBlocks blocks;
    std::vector<std::uint16_t> speaking, silent;
    bool music = false;
    for (auto& [plci, call] : calls) {
        if (call->Ended())
            continue;
        if (call->Media().Active()) {
            speaking.push_back(plci);
            // A block the program reported too many of is skipped this tick.
            if (!call->Media().NextBlock(blocks[plci]))
                blocks.erase(plci);
        } else if (call->PlaysHoldMusic()) {
            if (!music) {
                // appRate / 50 samples make 20 ms; at 8000 that is 160.
                musicBlock.resize(appRate / 50);
                holdMusic.Next(musicBlock.data(), musicBlock.size(), appRate);
                music = true;
            }
            call->Media().SendHeldSound(musicBlock.data(), musicBlock.size());
        }
    }
    conference.Mix(blocks);
    for (const auto& [plci, block] : blocks) {
        if (conference.On())
            canceller(plci).Played(reinterpret_cast<const std::int16_t*>(block.data()), block.size() / 2);
        events.SpeechBlock(plci, block);
    }
    if (second)
        for (const std::uint16_t plci : speaking) {
            TSipCall* call = find(plci);
            events.Statistics(plci, call->Media().Statistics());
            if (call->Established() && !call->RemoteHeld() && call->Media().SilentFor() > RtpTimeoutMs)
                silent.push_back(plci);
        }
    // Failed after the loop, so the loop over calls sees no call ending mid-pass.
    for (std::uint16_t plci : silent)
        if (TSipCall* call = find(plci))
            call->Fail(408, "No speech received");
    const bool anyActive = !speaking.empty() || music;
    // Nothing active: no new tick is started; StartClock starts the clock again.
    if (!anyActive)
        return;
    // Scheduled against the ideal time line so the blocks keep an exact 20 ms average.
    nextTick += TickMs;
    const std::uint64_t now = tmr_jiffies();
    // Example: nextTick 1000 and now 1300: 1000 + 200 < 1300, so the line restarts at 1300 and the
    // timer fires at once, with no burst of catch-up ticks.
    if (nextTick + 10 * TickMs < now)
        nextTick = now;
    tmr_start(&clock, nextTick > now ? nextTick - now : 0, clockHandler, this);
}

// ---- incoming requests ----

bool TSipEngine::requestHandler(const struct sip_msg* msg, void* arg) {
    return static_cast<TSipEngine*>(arg)->onRequest(msg);
}

// true means handled here; false passes the request on to the sessions. The checks run before any
// session sees the request.
bool TSipEngine::onRequest(const struct sip_msg* msg) {
    if (intake.TakeProbe(msg) || RefuseBadRequest(sip, msg))
        return true;
    if (!pl_strcmp(&msg->met, "OPTIONS")) {
        sip_replyf(sip, msg, 200, "OK", "Allow: %s\r\nAccept: application/sdp\r\nContent-Length: 0\r\n\r\n",
                   AllowedMethods);
        return true;
    }
    if (!pl_strcmp(&msg->met, "MESSAGE")) {
        onMessageRequest(msg);
        return true;
    }
    if (!pl_strcmp(&msg->met, "BYE"))
        for (auto& [plci, call] : calls)
            if (call->IsEarlyDialogBye(msg)) {
                sip_reply(sip, msg, 200, "OK");
                call->Hangup(); // our INVITE is cancelled as the call is freed
                return true;
            }
    if (!pl_strcmp(&msg->met, "CANCEL")) {
        for (auto& [plci, call] : calls)
            if (!call->Ended() && call->Cancelled(msg))
                return true;
        // A CANCEL that no held INVITE matches goes on to the stack.
        return false;
    }
    // No To tag means a new INVITE, not a re-INVITE in a dialog.
    if (!pl_strcmp(&msg->met, "INVITE") && !pl_isset(&msg->to.tag)) {
        for (auto& [plci, call] : calls)
            if (!call->Ended() && call->Retransmitted(msg))
                return true;
        if (shuttingDown || calls.size() >= MaxCalls) {
            sip_reply(sip, msg, 486, "Busy Here");
            return true;
        }
        if (mbuf_get_left(msg->mb) > 0 && !msg_ctype_cmp(&msg->ctyp, "application", "sdp")) {
            sip_replyf(sip, msg, 415, "Unsupported Media Type",
                       "Accept: application/sdp\r\nContent-Length: 0\r\n\r\n");
            return true;
        }
    }
    return false; // sessions take the rest
}

bool TSipEngine::responseHandler(const struct sip_msg* msg, void* arg) {
    return static_cast<TSipEngine*>(arg)->onResponse(msg);
}

// A second fork's 2xx goes to forkCloser; all others go on to the stack.
bool TSipEngine::onResponse(const struct sip_msg* msg) {
    for (auto& [plci, call] : calls)
        if (!call->Ended() && call->IsOtherForksAnswer(msg)) {
            forkCloser->Close(msg);
            return true;
        }
    return false;
}

void TSipEngine::connectHandler(const struct sip_msg* msg, void* arg) {
    static_cast<TSipEngine*>(arg)->onIncomingInvite(msg);
}

// Forwarding goes first, with busy counting only calls that have not ended. The call is stored
// only after Open and Accept succeed; otherwise it is freed here.
void TSipEngine::onIncomingInvite(const struct sip_msg* msg) {
    const bool busy =
        std::any_of(calls.begin(), calls.end(), [](const auto& each) { return !each.second->Ended(); });
    if (const std::string target = forwarding.TargetFor(busy); !target.empty()) {
        sip_treplyf(nullptr, nullptr, sip, msg, false, 302, "Moved Temporarily",
                    "Contact: <%s>\r\nContent-Length: 0\r\n\r\n", DialUri(target, account.Domain()).c_str());
        return;
    }
    const std::uint16_t plci = allocatePlci();
    if (!plci) {
        sip_treply(nullptr, sip, msg, 486, "Busy Here");
        return;
    }
    auto call = std::make_unique<TSipCall>(*this, plci);
    // Speech in the family the call came in by.
    struct sa arrival = msg->dst;
    sa_set_port(&arrival, 0);
    // Speech uses localIp for the same family, else the address the INVITE came to.
    if (call->Open(sa_af(&arrival) == sa_af(&localIp) ? localIp : arrival)) {
        sip_treply(nullptr, sip, msg, 500, "Server Internal Error");
        return;
    }
    if (const std::uint16_t refusal = call->Accept(msg)) {
        sip_treply(nullptr, sip, msg, refusal,
                   refusal == 415   ? "Unsupported Media Type"
                   : refusal == 488 ? "Not Acceptable Here"
                                    : "Server Internal Error");
        return;
    }
    TIncomingCall info;
    info.called = UserAtHost(msg->uri);
    // Either an anonymous user or the anonymous.invalid host hides the caller's number.
    const bool anonymous = !pl_strcasecmp(&msg->from.uri.user, "anonymous") ||
                           !pl_strcasecmp(&msg->from.uri.host, "anonymous.invalid");
    info.calling = anonymous ? std::string() : UserAtHost(msg->from.uri);
    info.name = BoundedText(msg->from.dname, 128);
    // Example: "\"Ann\"" becomes Ann.
    if (info.name.size() >= 2 && info.name.front() == '"' && info.name.back() == '"')
        info.name = info.name.substr(1, info.name.size() - 2);
    calls[plci] = std::move(call);
    events.IncomingCall(plci, info);
}

// A MESSAGE with a To tag must belong to a live call's dialog, or it gets 481; one without a To
// tag stands on its own.
void TSipEngine::onMessageRequest(const struct sip_msg* msg) {
    TSipCall* inCall = nullptr;
    if (pl_isset(&msg->to.tag)) {
        for (auto& [plci, call] : calls)
            if (!call->Ended() && call->InDialog(msg))
                inCall = call.get();
        if (!inCall) {
            sip_reply(sip, msg, 481, "Call/Transaction Does Not Exist");
            return;
        }
    }
    const std::size_t size = mbuf_get_left(msg->mb);
    if (size == 0) {
        sip_reply(sip, msg, 200, "OK"); // nothing to show
        return;
    }
    if (!msg_ctype_cmp(&msg->ctyp, "text", "plain")) {
        sip_replyf(sip, msg, 415, "Unsupported Media Type",
                   "Accept: text/plain\r\nContent-Length: 0\r\n\r\n");
        return;
    }
    // Longer texts are refused whole, never cut.
    if (size > MaxMessageText) {
        sip_reply(sip, msg, 413, "Request Entity Too Large");
        return;
    }
    sip_reply(sip, msg, 200, "OK");
    std::string text(reinterpret_cast<const char*>(mbuf_buf(msg->mb)), size);
    // Trailing line ends are removed, so "hi\r\n" shows as "hi".
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    if (inCall) {
        events.CallText(inCall->Plci(), text);
        return;
    }
    std::string name = BoundedText(msg->from.dname, 128);
    if (name.size() >= 2 && name.front() == '"' && name.back() == '"')
        name = name.substr(1, name.size() - 2);
    events.MessageReceived(name, UserAtHost(msg->from.uri), text);
}

// ---- presence ----

int TSipEngine::startSubscriptions() {
    // One event socket for every subscription: a socket answers NOTIFYs it does not know with 481.
    if (const int err = sipevent_listen(&eventSocket, sip, 32, 32, nullptr, nullptr))
        return err;
    presence = std::make_unique<TPresenceWatcher>(
        eventSocket, TPresenceWatcher::TSetup{account.Aor(), account.displayName, account.user,
                                              account.Domain(), OutboundRoute(), AuthHandler, this,
                                              [this](const std::string& number, TPresence state) {
                                                  events.PresenceChanged(number, state);
                                              }});
    messageWaiting = std::make_unique<TMessageWaiting>(
        eventSocket,
        TMessageWaiting::TSetup{account.Aor(), account.displayName, account.user, OutboundRoute(),
                                AuthHandler, this, [this](const TMessageSummary& summary) {
                                    events.MessagesWaiting(summary.newMessages,
                                                           MailboxNumber(summary.account, account.mailbox));
                                }});
    return 0;
}

// The watchers go before the event socket they use.
void TSipEngine::stopSubscriptions() {
    presence.reset();
    messageWaiting.reset();
    eventSocket = static_cast<struct sipevent_sock*>(mem_deref(eventSocket));
}

void TSipEngine::SubscribePresence(const std::string& number) {
    if (presence && !shuttingDown)
        presence->Subscribe(number);
}

void TSipEngine::UnsubscribePresence(const std::string& number) {
    if (presence)
        presence->Unsubscribe(number);
}

// ---- short messages ----

bool TSipEngine::SendCallText(std::uint16_t plci, const std::string& text) {
    TSipCall* call = find(plci);
    return call && call->SendText(text);
}

// Each message gets its own dialog and credentials; m is freed by messageResponse, or here when
// sending fails.
void TSipEngine::SendMessage(const std::string& number, const std::string& text) {
    const std::string uri = DialUri(number, account.Domain());
    const std::string aor = account.Aor();
    const std::string route = OutboundRoute();
    const char* routes[] = {route.c_str()};
    auto* m = static_cast<TMessageRequest*>(mem_zalloc(sizeof(TMessageRequest), messageRequestDestructor));
    if (!m) {
        events.MessageResult("Message not sent: out of memory");
        return;
    }
    // Builds the C++ object inside the zeroed libre block.
    new (m) TMessageRequest();
    m->engine = this;
    m->text = text;
    int err = sip_dialog_alloc(&m->dialog, uri.c_str(), uri.c_str(),
                               account.displayName.empty() ? nullptr : account.displayName.c_str(),
                               aor.c_str(), route.empty() ? nullptr : routes, route.empty() ? 0 : 1);
    err = err ? err : sip_auth_alloc(&m->auth, AuthHandler, this, false);
    err = err ? err : sendMessage(m);
    if (err) {
        events.MessageResult(std::string("Message not sent: ") + std::strerror(err));
        mem_deref(m);
    }
}

// ---- trace ----

void TSipEngine::SetTrace(bool on) {
    // Without a stack there is nothing to trace.
    if (sip)
        sip_set_trace_handler(sip, on ? traceHandler : nullptr);
}

void TSipEngine::traceHandler(bool tx, enum sip_transp, const struct sa*, const struct sa*,
                              const std::uint8_t* pkt, size_t len, void* arg) {
    auto* engine = static_cast<TSipEngine*>(arg);
    if (engine->intake.IsProbe(pkt, len))
        return;
    // Up to four bytes of only CR and LF are a keep-alive, not shown.
    if (len <= 4 && std::all_of(pkt, pkt + len, [](std::uint8_t c) { return c == '\r' || c == '\n'; }))
        return; // a keep-alive
    // Packets are cut at 65535 bytes.
    engine->events.SipTrace(tx,
                            std::string(reinterpret_cast<const char*>(pkt), std::min<size_t>(len, 65535)));
}

} // namespace korvex
