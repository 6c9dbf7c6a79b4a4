// TCapi20: the speech data path - outgoing blocks with data handles and the per-connection FIFO,
// received blocks through OnData, silence and overrun requests, the in-band DTMF tone and the sample
// coding of companded speech.
#include "TFCapi20.h"

#include "CapiServices.h"
#include "DataBuffer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

namespace {

// Moves speech between the application and the driver. SendData takes an outgoing block under
// outputLock_, may replace it with a DTMF tone, and queues it in the connection's FIFO when it
// must wait. It then sends a DATA_B3 request carrying one of seven data handles; the confirmation
// in HandleDataB3 frees the handle and drains the FIFO. Received blocks go to OnData under
// inputLock_ and are answered at once. linearPCMData_ chooses between 16-bit linear samples and
// companded bytes.
constexpr uint32_t zeroBlockSize = 12284;
// All-zero source for wideband filler blocks; a filler never exceeds its size.
const std::array<uint8_t, zeroBlockSize> zeroBlock{};

// The line coding: G.711 mu-law with the bit order reversed, as ISDN controllers carry it.
constexpr uint8_t reverseBits(uint8_t b) {
    // Mirrors the byte: 0x01 becomes 0x80 and 0x0F becomes 0xF0.
    uint8_t r = 0;
    for (int i = 0; i < 8; ++i)
        if (b & (1 << i))
            r = static_cast<uint8_t>(r | (0x80 >> i));
    return r;
}

constexpr int16_t muLawDecode(uint8_t code) {
    // Codes are stored inverted: the top bit is the sign, then three exponent bits and four
    // mantissa bits. The bias 0x84 is removed after shifting.
    const uint8_t u = static_cast<uint8_t>(~code);
    const int exponent = (u >> 4) & 0x07;
    const int mantissa = u & 0x0F;
    const int magnitude = ((mantissa << 3) + 0x84) << exponent;
    return static_cast<int16_t>((u & 0x80) ? 0x84 - magnitude : magnitude - 0x84);
}

constexpr std::array<int16_t, 256> makeDecodeTable() {
    std::array<int16_t, 256> table{};
    for (int b = 0; b < 256; ++b)
        table[static_cast<size_t>(b)] = muLawDecode(reverseBits(static_cast<uint8_t>(b)));
    return table;
}
// Computed at compile time and indexed by the byte as it arrives, so decoding costs one lookup per
// sample.
constexpr std::array<int16_t, 256> decodeTable = makeDecodeTable();

struct TDtmfKey {
    char16_t Key;
    double Low;
    double High;
};
// Each key pairs a row frequency and a column frequency in Hz; FillTone sums one sine of each.
constexpr TDtmfKey dtmfKeys[] = {
    {u'1', 697, 1209}, {u'2', 697, 1336}, {u'3', 697, 1477}, {u'A', 697, 1633},
    {u'4', 770, 1209}, {u'5', 770, 1336}, {u'6', 770, 1477}, {u'B', 770, 1633},
    {u'7', 852, 1209}, {u'8', 852, 1336}, {u'9', 852, 1477}, {u'C', 852, 1633},
    {u'*', 941, 1209}, {u'0', 941, 1336}, {u'#', 941, 1477}, {u'D', 941, 1633},
};

void putWord(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
uint16_t wordAt(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
uint32_t dwordAt(const uint8_t* p) {
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

} // namespace

// Example: 0 gives biased 0x84, exponent 0 and mantissa 0, so the code is ~0 = 0xFF. That reverses
// to 0xFF and decodes back to 0. Magnitudes beyond 32635 are clipped to the largest code.
uint8_t TCapi20::EncodeSample(int32_t sample) {
    uint8_t sign = 0;
    if (sample < 0) {
        sign = 0x80;
        sample = -sample;
    }
    const int32_t biased = std::min(sample, int32_t{32635}) + 0x84;
    int exponent = 0;
    // The highest set bit from 14 down to 7 gives the exponent. biased is at least 0x84, so some
    // bit from 7 up is always set.
    for (int bit = 14; bit >= 7; --bit)
        if (biased & (1 << bit)) {
            exponent = bit - 7;
            break;
        }
    const int mantissa = (biased >> (exponent + 3)) & 0x0F;
    const auto code = static_cast<uint8_t>(~(sign | (exponent << 4) | mantissa));
    return reverseBits(code);
}

void TCapi20::DecodeSamples(const uint8_t* bytes, int16_t* samples, size_t count) {
    for (size_t i = 0; i < count; ++i)
        samples[i] = decodeTable[bytes[i]];
}

void TCapi20::EncodeSamples(const int16_t* samples, uint8_t* bytes, size_t count) {
    for (size_t i = 0; i < count; ++i)
        bytes[i] = EncodeSample(samples[i]);
}

// Scans the seven handles round-robin from NextHandle. Example: if only handle 3 is busy and
// NextHandle is 3, it returns 3 again and moves NextHandle to 4. With two or more busy, only a
// free handle is taken, and NoHandle comes back when none is free.
uint8_t TCapi20::AllocateHandle(TConnection& slot) {
    const auto busy = std::count(slot.HandleBusy.begin(), slot.HandleBusy.end(), true);
    for (int step = 0; step < 7; ++step) {
        const uint8_t handle = static_cast<uint8_t>((slot.NextHandle + step) % 7);
        // A busy handle whose confirmation never came is taken once all the others are free.
        if (!slot.HandleBusy[handle] || busy == 1) {
            slot.HandleBusy[handle] = true;
            slot.NextHandle = static_cast<uint8_t>((handle + 1) % 7);
            return handle;
        }
    }
    return NoHandle;
}

void TCapi20::ClearHandles(TConnection& slot) {
    slot.HandleBusy.fill(false);
}

uint16_t TCapi20::SendData(uint32_t NCCI, const void* data, uint16_t size) {
    if (!Valid() || NCCI < 0x10000)
        return 1;
    std::lock_guard lock(outputLock_);
    return SendDataLocked(NCCI, data, size);
}

uint16_t TCapi20::SendDataLocked(uint32_t NCCI, const void* data, uint16_t size) {
    TConnection& slot = Slot(NCCI);
    const uint8_t handle = AllocateHandle(slot);
    // A tone replaces the caller's block in a buffer of this thread: the caller's block stays as given.
    thread_local std::vector<uint8_t> toneBlock;
    // A tone uses up one block. While ToneOn is false the block is dropped, the handle freed and 0
    // returned, so the pause after a key sends nothing.
    if (handle != NoHandle && slot.ToneBlocksLeft > 0) {
        --slot.ToneBlocksLeft;
        if (!slot.ToneOn) {
            slot.HandleBusy[handle] = false;
            return 0;
        }
        if (data && size) {
            toneBlock.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
            FillTone(slot, toneBlock.data(), size);
            data = toneBlock.data();
        }
    }
    if (!slot.Fifo)
        slot.Fifo = std::make_unique<audio::TDataBufferFIFO>(FifoSize);

    const uint8_t* block = static_cast<const uint8_t*>(data);
    uint32_t length = size;
    // Queues instead of sending directly when buffering is wanted, no handle is free, or older
    // data still waits, so that blocks leave in order. Without a handle the data stays queued and
    // 1 is returned; a later confirmation sends it.
    if (BufferOutData || handle == NoHandle || slot.Fifo->Count() > 0) {
        if (data && size && !slot.Fifo->Put(data, size, true)) {
            if (handle != NoHandle)
                slot.HandleBusy[handle] = false;
            return 1;
        }
        if (handle == NoHandle)
            return 1;
        // Takes at most one current block length from the queue.
        length = std::min(currentBlockLength_.load(), slot.Fifo->Count());
        block = length ? slot.Fifo->Get(length, true) : nullptr;
    }
    if (!block || length == 0) {
        slot.HandleBusy[handle] = false;
        return 1;
    }
    if (!linearPCMData_)
        length = std::min<uint32_t>(length, 2048);

    // 64-bit form: the 32-bit data field stays 0, the address follows the flags.
    TCapiMessage m;
    m.StartMessage(static_cast<uint16_t>(applId_), CapiCmd::DataB3, CapiSub::Req, NextMessageNumber());
    m.AppendDword(NCCI);
    m.AppendDword(0);
    m.AppendWord(static_cast<uint16_t>(length));
    m.AppendWord(handle);
    m.AppendWord(0);
    m.AppendQword(reinterpret_cast<uintptr_t>(block));
    const uint16_t result = PutCapiMessage(applId_, m);
    // A failed put frees the handle so it stays available.
    if (result != 0)
        slot.HandleBusy[handle] = false;
    return result;
}

uint16_t TCapi20::DataB3Response(uint32_t NCCI, uint16_t dataHandle, uint16_t messageNumber) {
    if (!Valid())
        return 1;
    TCapiMessage m;
    m.StartMessage(static_cast<uint16_t>(applId_), CapiCmd::DataB3, CapiSub::Resp, messageNumber);
    m.AppendDword(NCCI);
    m.AppendWord(dataHandle);
    return PutCapiMessage(applId_, m);
}

void TCapi20::HandleDataB3(TCapiMessage& message) {
    const uint8_t* bytes = message.Bytes();
    const uint32_t length = message.Length();
    // A message shorter than header plus NCCI is not acted on, not even with a response.
    if (length < 12)
        return;
    const uint32_t ncci = dwordAt(bytes + DataB3Layout::Ncci);
    TConnection& slot = Slot(ncci);

    if (message.Subcommand() == CapiSub::Conf) {
        if (length < 14)
            return;
        // The handle word follows the 8-byte header and the NCCI. Values above 6 match none of the
        // seven handles and are ignored.
        const uint16_t handle = wordAt(bytes + 12);
        if (handle > 6)
            return;
        std::lock_guard lock(outputLock_);
        slot.HandleBusy[handle] = false;
        if (slot.Fifo && slot.Fifo->Count() > 0)
            SendDataLocked(ncci, nullptr, 0);
        return;
    }
    if (message.Subcommand() != CapiSub::Ind)
        return;

    const void* data = nullptr;
    uint16_t size = 0;
    if (length >= DataB3Layout::Length) {
        uint64_t address = 0;
        std::memcpy(&address, bytes + DataB3Layout::Data64, sizeof address);
        data = reinterpret_cast<const void*>(static_cast<uintptr_t>(address));
        size = wordAt(bytes + DataB3Layout::DataLength);
        // Outgoing blocks follow the size of the last received block.
        currentBlockLength_ = size;
    }
    if (OnData && data && size) {
        const uint16_t delivered =
            linearPCMData_ ? size : static_cast<uint16_t>(std::min<uint32_t>(size, blockSize_));
        std::lock_guard lock(inputLock_);
        Raise(OnData, ncci, data, delivered);
    }
    if (Wideband && slot.Wideband) {
        // Keep the driver's wideband codec fed while nothing else is being sent.
        const auto busyHandles = [&] {
            std::lock_guard lock(outputLock_);
            return std::count(slot.HandleBusy.begin(), slot.HandleBusy.end(), true);
        };
        // With fewer than two handles busy, one zero block the size of the received block is sent.
        // A second one follows if only one handle is busy after that.
        if (busyHandles() < 2) {
            const auto filler = static_cast<uint16_t>(std::min<uint32_t>(size, zeroBlockSize));
            SendData(ncci, zeroBlock.data(), filler);
            if (busyHandles() == 1)
                SendData(ncci, zeroBlock.data(), filler);
        }
    }
    // Every indication gets its response, with data handle 0 when the message is too short to hold
    // one.
    DataB3Response(ncci, length >= 20 ? wordAt(bytes + DataB3Layout::DataHandle) : 0,
                   message.MessageNumber());
}

uint16_t TCapi20::RequestSpeechData(uint32_t id) {
    if (!Valid() || !OnData)
        return 1;
    // For ids above 4094 the driver is asked for data with function 30; otherwise a silent block
    // is produced here.
    if (korvexDriver_ && id > 4094) {
        TCapiMessage m;
        StartManufacturerRequest(m, id, 30);
        return PutManufacturerRequest(m);
    }
    DeliverSilence(id);
    return 0;
}

void TCapi20::DeliverSilence(uint32_t id) {
    const bool linear = linearPCMData_;
    // Linear samples take two bytes each, so a linear block is twice blockSize_, capped at
    // FifoSize.
    const uint32_t size = std::min<uint32_t>(linear ? 2 * blockSize_ : blockSize_, FifoSize);
    uint8_t* block = silence_->GetSlot(size, true);
    if (!block)
        return;
    // The encoded zero sample is 0xFF, so companded silence is a run of 0xFF; linear silence is
    // zero bytes.
    std::memset(block, linear ? 0 : EncodeSample(0), size);
    std::lock_guard lock(inputLock_);
    Raise(OnData, id, static_cast<const void*>(block), static_cast<uint16_t>(size));
}

uint16_t TCapi20::ReportOverrun(uint32_t id) {
    if (!Valid() || !OnData || !korvexDriver_)
        return 1;
    TCapiMessage m;
    StartManufacturerRequest(m, id, 31);
    return PutManufacturerRequest(m);
}

// Sets up a tone for the following SendData blocks. Example with blockSize_ 160: a tone gives
// 800/160 = 5 plus 1, so 6 blocks; a pause gives (480+800)/160 = 8 plus 1, so 9 blocks.
void TCapi20::GenerateDTMF(uint32_t id, char16_t key, bool toneOn) {
    std::string keyText;
    // Only ASCII keys appear in the trace text.
    if (key < 0x80)
        keyText = static_cast<char>(key);
    AppTrace("Generate DTMF: " + keyText);
    const double pause = toneOn ? 0 : 60;
    const double blocks = (pause * 8 + 800) / static_cast<double>(blockSize_);
    TConnection& slot = Slot(id);
    std::lock_guard lock(outputLock_);
    slot.ToneKey = key;
    slot.ToneBlocksLeft = static_cast<int>(std::nearbyint(blocks)) + 1; // ties to even
    slot.ToneOn = toneOn;
}

void TCapi20::FillTone(TConnection& slot, uint8_t* block, uint32_t size) {
    const auto key = std::find_if(std::begin(dtmfKeys), std::end(dtmfKeys),
                                  [&](const TDtmfKey& k) { return k.Key == slot.ToneKey; });
    // An unknown key leaves the block as it is, which is already a copy of the caller's data.
    if (key == std::end(dtmfKeys))
        return;
    const bool linear = linearPCMData_;
    // Linear PCM uses the stack's sample rate with two bytes per sample; companded data uses 8000
    // Hz with one byte per sample.
    const double rate = linear ? sampleRate_.load() : 8000.0;
    const uint32_t samples = linear ? size / 2 : size;
    for (uint32_t i = 0; i < samples; ++i) {
        // toneSample_ keeps counting across blocks, so the sines continue without a phase jump at
        // each block edge.
        const double n = toneSample_++;
        // Each tone has amplitude 2048, so the sum stays within ±4096. Example: key '5' sums 770
        // Hz and 1336 Hz.
        const double value = std::round(2048 * std::sin(2 * std::numbers::pi * key->Low * n / rate)) +
                             std::round(2048 * std::sin(2 * std::numbers::pi * key->High * n / rate));
        if (linear)
            putWord(block + 2 * i, static_cast<uint16_t>(static_cast<int16_t>(value)));
        else
            block[i] = EncodeSample(static_cast<int32_t>(value));
    }
}
