/*
 * Runs a worker thread, started in the constructor, that looks for a UPnP gateway once and reports
 * the outcome through `found`. It then sleeps on the condition variable until Forward or Release
 * queue a request, the destructor sets `stopping`, or the renewal time comes. Callers only push
 * onto `requests` under the mutex, so they never wait on the gateway's HTTP calls. The control
 * URL, service type and `forwarded` set are touched by the worker alone. When the search gave no
 * usable gateway, queued requests are taken off the queue and dropped.
 */
#include "PortMapper.h"

#include <miniupnpc/miniupnpc.h>
#include <miniupnpc/upnpcommands.h>
#include <miniupnpc/upnperrors.h>

#include <pthread.h>

#include <chrono>

namespace korvex {

namespace {
constexpr int SearchMs = 2000;
// Forwards lapse on their own an hour after a crash; a live one is renewed well before.
constexpr const char* LeaseSeconds = "3600";
constexpr auto RenewEvery = std::chrono::minutes(30);
constexpr const char* Description = "Callwright";

std::string upnpError(int code) {
    const char* text = strupnperror(code);
    return text ? text : "error " + std::to_string(code);
}
} // namespace

TPortMapper::TPortMapper(std::string lanAddress, std::uint16_t sipPort,
                         std::function<void(const TGatewayFound&)> found)
    : lanAddress(std::move(lanAddress)), sipPort(sipPort), found(std::move(found)),
      thread([this] { run(); }) {}

TPortMapper::~TPortMapper() {
    {
        std::lock_guard lock(mutex);
        stopping = true;
    }
    wake.notify_all();
    thread.join();
}

void TPortMapper::Forward(std::uint16_t port) {
    {
        std::lock_guard lock(mutex);
        requests.push_back({port, true});
    }
    wake.notify_all();
}

void TPortMapper::Release(std::uint16_t port) {
    {
        std::lock_guard lock(mutex);
        requests.push_back({port, false});
    }
    wake.notify_all();
}

void TPortMapper::run() {
    pthread_setname_np(pthread_self(), "korvex-upnp");
    const bool usable = discover();
    auto renewAt = std::chrono::steady_clock::now() + RenewEvery;
    std::unique_lock lock(mutex);
    for (;;) {
        // Returns when stopping, when a request is queued, or at `renewAt`; on that timeout the
        // queue may be empty and the loop goes on to the renewal check.
        wake.wait_until(lock, renewAt, [this] { return stopping || !requests.empty(); });
        if (stopping)
            break;
        // The whole queue is taken, so the lock can be released during the slow gateway calls;
        // requests queued meanwhile wait for the next round.
        std::deque<TRequest> batch;
        batch.swap(requests);
        lock.unlock();
        for (const TRequest& request : batch)
            if (usable)
                apply(request);
        // Leases last 3600 s and are renewed every 30 minutes, so a forward outlives one missed
        // renewal.
        if (usable && std::chrono::steady_clock::now() >= renewAt) {
            renewAll();
            renewAt = std::chrono::steady_clock::now() + RenewEvery;
        }
        lock.lock();
    }
    lock.unlock();
    // Iterates a copy, because apply erases each released port from `forwarded`; requests still
    // queued at stop are not applied.
    for (const std::uint16_t port : std::set(forwarded))
        apply({port, false});
}

bool TPortMapper::discover() {
    int error = 0;
    // Searches for 2000 ms on the interface with `lanAddress`, with a multicast TTL of 2.
    struct UPNPDev* devices = upnpDiscover(SearchMs, lanAddress.c_str(), nullptr, 0, 0, 2, &error);
    TGatewayFound result;
    struct UPNPUrls urls {};
    struct IGDdatas data {};
    char lan[64] = "";
    // Only 1 is treated as a usable gateway; a higher value gets the not-connected status, and 0
    // (also when no device answered) gets "no gateway".
    const int igd = devices ? UPNP_GetValidIGD(devices, &urls, &data, lan, sizeof(lan)) : 0;
    freeUPNPDevlist(devices);
    if (igd == 1) {
        controlUrl = urls.controlURL ? urls.controlURL : "";
        serviceType = data.first.servicetype;
        char external[40] = "";
        error = UPNP_GetExternalIPAddress(controlUrl.c_str(), serviceType.c_str(), external);
        if (error != UPNPCOMMAND_SUCCESS || !*external)
            result.status = "UPnP: the gateway does not tell its public address (" + upnpError(error) + ")";
        else if (sipPort && (error = apply({sipPort, true})) != UPNPCOMMAND_SUCCESS)
            result.status = "UPnP: the gateway does not forward port " + std::to_string(sipPort) + " (" +
                            upnpError(error) + ")";
        else
            result.publicAddress = external;
    } else if (igd > 1) {
        result.status = "UPnP: the gateway is not connected to the Internet";
    } else {
        result.status = "UPnP: no Internet gateway answered";
    }
    if (igd)
        FreeUPNPUrls(&urls);
    found(result);
    // True only with a public address, so a gateway that refused the SIP port leaves the mapper
    // unusable for every later request.
    return !result.publicAddress.empty();
}

int TPortMapper::apply(const TRequest& request) {
    // A gateway that stopped answering would hold every further request for its time-outs (seconds
    // each), the last ones at the driver's end; it is tried again at the next renewal.
    if (gatewayGone)
        return UPNPCOMMAND_HTTP_ERROR;
    const std::string port = std::to_string(request.port);
    int error = UPNPCOMMAND_SUCCESS;
    if (!request.forward) {
        // Only ports this thread forwarded are deleted; releasing an unknown or already released
        // port does nothing and returns success.
        if (forwarded.erase(request.port))
            error =
                UPNP_DeletePortMapping(controlUrl.c_str(), serviceType.c_str(), port.c_str(), "UDP", nullptr);
    } else {
        // The same port number outside and inside, UDP only, with a fresh 3600 s lease each time,
        // which is how renewAll refreshes a forward.
        error = UPNP_AddPortMapping(controlUrl.c_str(), serviceType.c_str(), port.c_str(), port.c_str(),
                                    lanAddress.c_str(), Description, "UDP", nullptr, LeaseSeconds);
        if (error == UPNPCOMMAND_SUCCESS)
            forwarded.insert(request.port);
    }
    // Any other result, success or a gateway refusal, counts as the gateway still answering.
    gatewayGone = error == UPNPCOMMAND_HTTP_ERROR;
    return error;
}

void TPortMapper::renewAll() {
    // If the first renewal again gets an HTTP error, the remaining ports are skipped until the
    // next renewal.
    gatewayGone = false; // it may be back
    for (const std::uint16_t port : std::set(forwarded))
        apply({port, true});
}

} // namespace korvex
