// Cost of one speech block through TCapi20 bound to the scripted driver: handed out with SendData, and
// received as DATA_B3_IND through the receive thread to OnData and its response.
#include "CapiServices.h"
#include "ScriptedCapiDriver.h"
#include "TFCapi20.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

constexpr uint32_t ncci = 0x10101;
constexpr uint16_t blockBytes = 320; // 20 ms of 16-bit speech at 8000 Hz

struct TBound {
    scripted::TScriptedDriver driver{scripted::DriverPath()};
    TCapi20 capi;
    TBound() {
        driver->KeepPuts(false);
        if (!capi.OpenDevice(scripted::DriverPath()))
            throw std::runtime_error("scripted driver did not open");
    }
    ~TBound() { capi.CloseDevice(); }
};

// SendData with a free handle: through the FIFO (the default) or straight to the driver. The seven
// handles are given back after every seventh block by a CONNECT_B3_ACTIVE_RESP, whose cost (one seventh
// of a response per block) is included: pausing the timer would cost more than it hides.
void BM_SendData(benchmark::State& state) {
    TBound bound;
    bound.capi.SetBlockSize(blockBytes); // each block leaves the FIFO whole
    bound.capi.BufferOutData = state.range(0) != 0;
    const std::vector<uint8_t> block(blockBytes, 0x11);
    int inFlight = 0;
    for (auto _ : state) {
        if (bound.capi.SendData(ncci, block.data(), blockBytes) != 0)
            state.SkipWithError("block not sent");
        if (++inFlight == 7) {
            bound.capi.ConnectB3ActiveResponse(ncci, 1);
            inFlight = 0;
        }
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SendData)->Arg(1)->Arg(0)->ArgName("BufferOutData");

// DATA_B3_IND fetched by the receive thread, handed to OnData and answered, in batches of 64 so the
// thread's wake-up is shared as the driver's bursts share it.
void BM_ReceiveToOnData(benchmark::State& state) {
    TBound bound;
    std::atomic<uint64_t> delivered{0};
    bound.capi.OnData = [&](uint32_t, const void* data, uint16_t size) {
        benchmark::DoNotOptimize(data);
        benchmark::DoNotOptimize(size);
        delivered.fetch_add(1, std::memory_order_release);
    };
    std::vector<uint8_t> speech(blockBytes, 0x22);
    constexpr int batch = 64;
    std::vector<scripted::Message> messages;
    for (int i = 0; i < batch; ++i) {
        std::vector<uint8_t> p(22, 0);
        for (int k = 0; k < 4; ++k)
            p[static_cast<size_t>(k)] = static_cast<uint8_t>(ncci >> (8 * k));
        p[8] = static_cast<uint8_t>(blockBytes);
        p[9] = static_cast<uint8_t>(blockBytes >> 8);
        p[10] = static_cast<uint8_t>(i % 7);
        const auto address = reinterpret_cast<uintptr_t>(speech.data());
        for (int k = 0; k < 8; ++k)
            p[14 + static_cast<size_t>(k)] = static_cast<uint8_t>(address >> (8 * k));
        messages.push_back(
            scripted::MakeMessage(1, CapiCmd::DataB3, CapiSub::Ind, static_cast<uint16_t>(i + 1), p));
    }
    uint64_t expected = 0;
    for (auto _ : state) {
        bound.driver->Inject(messages);
        expected += batch;
        while (delivered.load(std::memory_order_acquire) < expected)
            std::this_thread::yield();
    }
    state.SetItemsProcessed(state.iterations() * batch);
    state.counters["time_per_block"] =
        benchmark::Counter(static_cast<double>(state.iterations() * batch),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ReceiveToOnData)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
