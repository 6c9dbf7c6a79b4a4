// Port forwards on the local network's Internet gateway (UPnP IGD): the gateway is looked for once,
// on a thread of its own so that nothing waits for a gateway that never answers, then asked to forward
// each UDP port we name from the same port of its public address, until we let go of it.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <thread>

namespace korvex {

struct TGatewayFound {
    std::string status;        // for the user: what went wrong, or "" when the gateway forwards
    std::string publicAddress; // the gateway's public IP address, "" when there is none to use
};

class TPortMapper {
public:
    // `found` is called once, on the mapper's thread, when the search has ended either way; by then
    // `sipPort` (0: none) is forwarded, or the status says why not.
    TPortMapper(std::string lanAddress, std::uint16_t sipPort,
                std::function<void(const TGatewayFound&)> found);
    // Takes the forwards away again; waits for a search under way (about two seconds at most).
    ~TPortMapper();
    TPortMapper(const TPortMapper&) = delete;
    TPortMapper& operator=(const TPortMapper&) = delete;

    // Thread-safe; a forward asked for before the gateway was found is made when it is.
    void Forward(std::uint16_t port);
    void Release(std::uint16_t port);

private:
    struct TRequest {
        std::uint16_t port;
        bool forward;
    };
    void run();
    bool discover();
    // The gateway's error code, UPNPCOMMAND_SUCCESS (0) when done.
    int apply(const TRequest& request);
    void renewAll();

    const std::string lanAddress;
    const std::uint16_t sipPort;
    std::function<void(const TGatewayFound&)> found;
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<TRequest> requests;
    bool stopping = false;
    // The mapper's thread only:
    std::string controlUrl, serviceType;
    std::set<std::uint16_t> forwarded;
    bool gatewayGone = false;
    std::thread thread;
};

} // namespace korvex
