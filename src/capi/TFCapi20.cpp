// TCapi20: construction, published properties, message numbers and the profile record.
#include "TFCapi20.h"

#include "CapiServices.h"
#include "DChannelDecoder.h"
#include "DataBuffer.h"
#include "TFCapiThread.h"

#include <dlfcn.h>

TCapi20::TCapi20()
    : selfCheck_(this), mainThread_(std::this_thread::get_id()),
      silence_(std::make_unique<audio::TDataBuffer>(FifoSize)) {
    SetCIP(TCIPType::CIPData_X75);
}

TCapi20::~TCapi20() {
    // The owner is expected to close the device first. When it did not, the receive thread and the
    // library must still end before the component goes; no event reaches the owner any more.
    destroying_ = true;
    CloseDevice();
    if (thread_)
        Release();
    selfCheck_ = nullptr;
}

void TCapi20::TLibraryCloser::operator()(void* handle) const {
    if (handle)
        dlclose(handle);
}

void TCapi20::SetCIP(TCIPType cip) {
    cip_ = cip;
    const TCipService& service = CipService(cip);
    b1_ = service.B1;
    b2_ = service.B2;
    b3_ = service.B3;
}

void TCapi20::SetPrefixNational(const std::string& prefix) {
    prefixNational_ = prefix;
    DChannel::SetNationalPrefix(prefix);
}

void TCapi20::SetPrefixInternational(const std::string& prefix) {
    prefixInternational_ = prefix;
    DChannel::SetInternationalPrefix(prefix);
}

void TCapi20::SetBlockSize(uint32_t size) {
    if (size < 128 || size > 2048)
        return;
    blockSize_ = size;
    currentBlockLength_ = size;
}

uint16_t TCapi20::NextMessageNumber() {
    // Requests run 1..32767, then 0; 129 and 130 are never used.
    uint16_t current = messageNumber_.load();
    uint16_t next;
    do {
        next = current;
        do {
            next = next > 32766 ? 0 : static_cast<uint16_t>(next + 1);
        } while (next == 129 || next == 130);
    } while (!messageNumber_.compare_exchange_weak(current, next));
    return next;
}

std::string TCapi20::FatalMessage() const {
    std::lock_guard lock(fatalLock_);
    return fatalMessage_;
}

TCapiProfile TCapiProfile::Decode(std::span<const uint8_t, CAPI_PROFILE_LEN> b) {
    const auto dword = [&](size_t i) {
        return uint32_t{b[i]} | uint32_t{b[i + 1]} << 8 | uint32_t{b[i + 2]} << 16 | uint32_t{b[i + 3]} << 24;
    };
    TCapiProfile p;
    p.BChannels = static_cast<uint16_t>(b[2] | (b[3] << 8));
    p.InternalController = b[4] & 0x01;
    p.ExternalEquipment = b[4] & 0x02;
    p.Handset = b[4] & 0x04;
    p.DTMF = b[4] & 0x08;
    p.SupplementaryServices = b[4] & 0x10;
    p.ChannelAllocation = b[4] & 0x20;
    p.LineInterconnect = b[4] & 0x80;
    p.Option9 = b[5] & 0x02;
    p.GlobalOptions = dword(4);
    p.B1Protocols = dword(8);
    p.B2Protocols = dword(12);
    p.B3Protocols = dword(16);
    return p;
}
