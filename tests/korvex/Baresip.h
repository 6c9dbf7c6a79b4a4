// baresip as a second real user agent for the driver tests: its own config folder with a tone to
// play, registration at the test kamailio, control through ctrl_tcp, and what it heard.
#pragma once

#include "TestPeers.h"

#include <memory>
#include <string>
#include <vector>

namespace korvextest {

class TBaresip {
public:
    // Registers `user` at kamailio, answers calls automatically and plays a sine of `toneHz`. With
    // `presence`, it also answers presence subscriptions (its state set by "presence_online"/"_offline").
    // accountParams are added to its account line (";mediaenc=srtp-mand", say).
    TBaresip(const std::string& name, int kamailioPort, const std::string& user, const std::string& password,
             const std::string& codecs, int toneHz, bool presence = false,
             const std::string& accountParams = "");
    ~TBaresip();
    bool Registered() const { return registered; }
    // Sends one ctrl_tcp command; the reply text.
    std::string Command(const std::string& command, const std::string& params = "");
    // What baresip decoded during its last call (first channel) and its rate, after the call ended.
    std::vector<std::int16_t> Heard(std::uint32_t& rate) const;
    std::string Log() const { return process ? process->Log() : ""; }
    void Stop();

private:
    std::string folder;
    int controlPort = 0;
    bool registered = false;
    std::unique_ptr<TPeer> process;
};

} // namespace korvextest
