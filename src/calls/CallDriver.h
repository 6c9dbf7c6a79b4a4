// ICallDriver: the requests and properties of the CAPI client that calls, the call list and the audio
// pump use. TCapiCallDriver (CapiCallDriver.h) forwards them to a TCapi20.
#pragma once

#include <cstdint>
#include <string>

namespace calls {

// Per-call media statistics as the driver reports them.
struct TCallStatistics {
    uint32_t ReceivedPackets = 0;
    uint32_t ReceivedBytes = 0;
    float ReceivedJitter = 0;
    uint32_t ReceivedLost = 0;
    uint32_t SentPackets = 0;
    uint32_t SentBytes = 0;
    uint32_t ReceiveBuffer = 0;
    uint32_t SendBuffer = 0;
    bool Encrypted = false;
    uint8_t TlsState = 0;
    float SentJitter = 0;
    uint32_t SentLost = 0;
    uint32_t ReceivedLost2 = 0;
    std::string Codec;
};

// Every request returns the CAPI info value (0 = accepted). Threads: as the CAPI client allows; SendData,
// RequestSpeechData, ReportOverrun and the sample coding are called from the audio threads.
class ICallDriver {
public:
    virtual ~ICallDriver() = default;

    virtual uint16_t ConnectRequest(const std::string& calledNumber, const std::string& callingNumber) = 0;
    virtual uint16_t ConnectResponse(uint32_t plci, uint16_t reject, uint16_t messageNumber,
                                     const std::string& connectedNumber) = 0;
    virtual uint16_t ConnectB3Request(uint32_t plci) = 0;
    virtual uint16_t DisconnectRequest(uint32_t plci) = 0;
    virtual uint16_t DisconnectB3Request(uint32_t ncci) = 0;
    virtual uint16_t DialRequest(uint32_t plci, const std::string& digits) = 0;
    virtual uint16_t UserUserRequest(uint32_t plci, const std::string& text) = 0;
    virtual uint16_t SendDTMF(uint32_t id, const std::string& digits) = 0;
    virtual uint16_t DtmfListen(uint32_t id, bool on) = 0;
    virtual uint16_t HoldRequest(uint32_t id) = 0;
    virtual uint16_t RetrieveRequest(uint32_t id) = 0;
    virtual uint16_t DeflectRequest(uint32_t id, const std::string& number) = 0;

    virtual uint16_t SendData(uint32_t ncci, const void* data, uint16_t size) = 0;
    virtual uint16_t RequestSpeechData(uint32_t id) = 0;
    virtual uint16_t ReportOverrun(uint32_t id) = 0;
    virtual void EncodeSamples(const int16_t* samples, uint8_t* bytes, uint32_t count) = 0;
    virtual void DecodeSamples(const uint8_t* bytes, int16_t* samples, uint32_t count) = 0;

    virtual bool LinearPCMData() const = 0;
    virtual uint16_t SampleRate() const = 0;
    virtual std::string CalledPartyNumber() const = 0;
};

} // namespace calls
