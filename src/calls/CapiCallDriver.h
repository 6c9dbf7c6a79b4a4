// TCapiCallDriver: the calls' driver requests forwarded to a TCapi20, and its statistics record turned
// into the calls' own.
#pragma once

#include "CallDriver.h"

class TCapi20;
struct TVoIPStatistics;

namespace calls {

// Threads: as TCapi20 allows for each request.
class TCapiCallDriver : public ICallDriver {
public:
    explicit TCapiCallDriver(TCapi20& capi) : capi(capi) {}

    uint16_t ConnectRequest(const std::string& calledNumber, const std::string& callingNumber) override;
    uint16_t ConnectResponse(uint32_t plci, uint16_t reject, uint16_t messageNumber,
                             const std::string& connectedNumber) override;
    uint16_t ConnectB3Request(uint32_t plci) override;
    uint16_t DisconnectRequest(uint32_t plci) override;
    uint16_t DisconnectB3Request(uint32_t ncci) override;
    uint16_t DialRequest(uint32_t plci, const std::string& digits) override;
    uint16_t UserUserRequest(uint32_t plci, const std::string& text) override;
    // The supplementary services are not offered by the client yet: each answers 1, nothing sent.
    uint16_t SendDTMF(uint32_t id, const std::string& digits) override;
    uint16_t DtmfListen(uint32_t id, bool on) override;
    uint16_t HoldRequest(uint32_t id) override;
    uint16_t RetrieveRequest(uint32_t id) override;
    uint16_t DeflectRequest(uint32_t id, const std::string& number) override;

    uint16_t SendData(uint32_t ncci, const void* data, uint16_t size) override;
    uint16_t RequestSpeechData(uint32_t id) override;
    uint16_t ReportOverrun(uint32_t id) override;
    void EncodeSamples(const int16_t* samples, uint8_t* bytes, uint32_t count) override;
    void DecodeSamples(const uint8_t* bytes, int16_t* samples, uint32_t count) override;

    bool LinearPCMData() const override;
    uint16_t SampleRate() const override;
    std::string CalledPartyNumber() const override;

    static TCallStatistics Statistics(const TVoIPStatistics& record);

private:
    TCapi20& capi;
};

} // namespace calls
