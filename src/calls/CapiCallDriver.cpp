// TCapiCallDriver: one-to-one forwarding to the CAPI client.
#include "CapiCallDriver.h"

#include "TFCapi20.h"

namespace calls {

// The request passes its arguments unchanged to the bound CAPI client and returns the client's
// 16-bit answer as it is; nothing is checked, translated or locked here, so callers see exactly
// what the client reports.
uint16_t TCapiCallDriver::ConnectRequest(const std::string& calledNumber, const std::string& callingNumber) {
    return capi.ConnectRequest(calledNumber, callingNumber);
}

uint16_t TCapiCallDriver::ConnectResponse(uint32_t plci, uint16_t reject, uint16_t messageNumber,
                                          const std::string& connectedNumber) {
    return capi.ConnectResponse(plci, reject, messageNumber, connectedNumber);
}

uint16_t TCapiCallDriver::ConnectB3Request(uint32_t plci) {
    return capi.ConnectB3Request(plci);
}

uint16_t TCapiCallDriver::DisconnectRequest(uint32_t plci) {
    return capi.DisconnectRequest(plci);
}

uint16_t TCapiCallDriver::DisconnectB3Request(uint32_t ncci) {
    return capi.DisconnectB3Request(ncci);
}

uint16_t TCapiCallDriver::DialRequest(uint32_t plci, const std::string& digits) {
    return capi.DialRequest(plci, digits);
}

uint16_t TCapiCallDriver::UserUserRequest(uint32_t plci, const std::string& text) {
    return capi.UserUserRequest(plci, text);
}

// Like the other requests, the id-based ones below hand the id and their arguments straight to the
// client and return its result untouched.
uint16_t TCapiCallDriver::SendDTMF(uint32_t id, const std::string& digits) {
    return capi.SendDTMF(id, digits);
}

uint16_t TCapiCallDriver::DtmfListen(uint32_t id, bool on) {
    return capi.DtmfListen(id, on);
}

uint16_t TCapiCallDriver::HoldRequest(uint32_t id) {
    return capi.HoldRequest(id);
}

uint16_t TCapiCallDriver::RetrieveRequest(uint32_t id) {
    return capi.RetrieveRequest(id);
}

uint16_t TCapiCallDriver::DeflectRequest(uint32_t id, const std::string& number) {
    return capi.DeflectRequest(id, number);
}

// The size is a 16-bit count, so one call carries at most 65535 bytes; anything larger must be
// split by the caller.
uint16_t TCapiCallDriver::SendData(uint32_t ncci, const void* data, uint16_t size) {
    return capi.SendData(ncci, data, size);
}

uint16_t TCapiCallDriver::RequestSpeechData(uint32_t id) {
    return capi.RequestSpeechData(id);
}

uint16_t TCapiCallDriver::ReportOverrun(uint32_t id) {
    return capi.ReportOverrun(id);
}

// Encoding and decoding call static members of TCapi20, so they use no state of the bound client
// and convert exactly count samples.
void TCapiCallDriver::EncodeSamples(const int16_t* samples, uint8_t* bytes, uint32_t count) {
    TCapi20::EncodeSamples(samples, bytes, count);
}

void TCapiCallDriver::DecodeSamples(const uint8_t* bytes, int16_t* samples, uint32_t count) {
    TCapi20::DecodeSamples(bytes, samples, count);
}

bool TCapiCallDriver::LinearPCMData() const {
    return capi.LinearPCMData();
}

uint16_t TCapiCallDriver::SampleRate() const {
    return capi.SampleRate();
}

std::string TCapiCallDriver::CalledPartyNumber() const {
    return capi.CalledPartyNumber();
}

// Static, so it needs no client. The calls' record is filled positionally, so this field order
// must follow TCallStatistics's member order; the ZRTP info is turned into text by its str().
TCallStatistics TCapiCallDriver::Statistics(const TVoIPStatistics& r) {
    return {r.ReceivedPackets, r.ReceivedBytes, r.ReceivedJitter, r.ReceivedLost,  r.SentPackets,
            r.SentBytes,       r.ReceiveBuffer, r.SendBuffer,     r.Encrypted,     r.TlsState,
            r.SentJitter,      r.SentLost,      r.ReceivedLost2,  r.ZrtpInfo.str()};
}

} // namespace calls
