// Messages built and parsed per second by the CAPI codec, and D-channel frames decoded per second.
#include "CapiMessage.h"
#include "CapiServices.h"
#include "CapiTypes.h"
#include "DChannelDecoder.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

// A CONNECT_REQ as the client sends it for a voice call.
void buildConnectRequest(TCapiMessage& m, uint16_t number) {
    const TCipService& voice = CipService(TCIPType::CIPVoice);
    m.StartMessage(1, CapiCmd::Connect, CapiSub::Req, number);
    m.AppendDword(1);
    m.AppendWord(voice.CipValue);
    m.AppendCalledNumber("004930123456789");
    m.AppendCallingNumber("*31#0301234567", true);
    m.AppendSubaddress("");
    m.AppendSubaddress("Alice Example");
    m.AppendBProtocol(voice.B1, voice.B2, voice.B3);
    m.AppendEmptyStruct();
    m.AppendStruct(WidebandLlcConnectReq());
    m.AppendStruct(voice.Hlc);
    m.AppendAdditionalInfo("", "hello", {});
}

// One TCapiMessage is reused; each iteration rebuilds it with the next message number, which is
// 16-bit and wraps after 65535.
void BM_BuildConnectRequest(benchmark::State& state) {
    TCapiMessage m;
    uint16_t number = 0;
    for (auto _ : state) {
        buildConnectRequest(m, ++number);
        benchmark::DoNotOptimize(m.Bytes());
    }
    // kIsRate divides the iteration count by the elapsed time, which gives messages per second.
    state.counters["messages/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_BuildConnectRequest);

// Reads a CONNECT_IND-shaped message: PLCI, CIP, four number structs, then skips the rest.
void BM_ParseConnectIndication(benchmark::State& state) {
    TCapiMessage built;
    buildConnectRequest(built, 1);
    // The built bytes are copied once, so every iteration attaches to the same fixed buffer.
    const std::vector<uint8_t> received(built.Bytes(), built.Bytes() + built.Length());
    for (auto _ : state) {
        TCapiMessage m;
        m.AttachMessage(received.data(), received.size());
        // The values read are summed only so that the reads cannot be optimized away.
        uint32_t sum = m.ReadDword() + m.ReadWord();
        for (int i = 0; i < 4; ++i) { // called, calling, two subaddresses: type byte(s), then text
            // A zero length is an empty struct with nothing after it.
            const uint32_t length = m.ReadByte();
            if (length == 0)
                continue;
            m.Skip(1);
            sum += static_cast<uint32_t>(m.ReadText(length - 1).size());
        }
        // Whatever follows the four number structs is skipped one struct at a time until no bytes
        // remain.
        while (m.Remaining() > 0)
            m.SkipStruct();
        benchmark::DoNotOptimize(sum);
    }
    state.counters["messages/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ParseConnectIndication);

void BM_DecodeSetupFrame(benchmark::State& state) {
    const std::vector<uint8_t> frame = {0x02, 0x01, 0x00, 0x02, 0x08, 0x01, 0x05, 0x05, 0x04, 0x03,
                                        0x80, 0x90, 0xA3, 0x18, 0x01, 0x89, 0x6C, 0x06, 0x11, 0x80,
                                        '1',  '2',  '3',  '4',  0x28, 0x03, 'M',  0xFC, 'r'};
    for (auto _ : state) {
        size_t position = DChannel::L2HeaderLength(frame) + 1;
        uint32_t reference = DChannel::CallReference(frame, position);
        std::string text = DChannel::MessageTypeName(frame[position++]);
        // Each element needs an id byte and a length byte, so at least two bytes must remain. The
        // declared length is clamped to what is left, which keeps subspan inside the frame: if 3
        // bytes remain and 5 are declared, 3 are decoded.
        while (position + 1 < frame.size()) {
            const uint8_t id = frame[position++];
            const size_t declared = frame[position++];
            const size_t length = std::min(declared, frame.size() - position);
            text += DChannel::DecodeElement(id, std::span(frame).subspan(position, length));
            position += length;
        }
        benchmark::DoNotOptimize(reference);
        benchmark::DoNotOptimize(text);
    }
    state.counters["frames/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DecodeSetupFrame);

} // namespace

BENCHMARK_MAIN();
