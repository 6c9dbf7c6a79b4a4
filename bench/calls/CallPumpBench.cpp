// CPU cost of a connected call through the audio pump: a call at 16 kHz linear speech over the scripted
// CAPI driver and a real sound server; the figures are the CPU time of the main thread and of the
// threads that move speech ("CAPI", "WaveIn", "WaveOut") per second of call, in % of one core.
#include "AudioPump.h"
#include "CallList.h"
#include "CapiCallDriver.h"
#include "CapiTypes.h"
#include "ScriptedCapiDriver.h"
#include "TFCapi20.h"
#include "ThreadCpu.h"

#include <benchmark/benchmark.h>
#include <pthread.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <deque>
#include <map>
#include <thread>

namespace {

using namespace std::chrono_literals;

// Splits v into four bytes, lowest first, which is the order the parameter blocks built below use
// for their PLCI and NCCI fields.
std::vector<uint8_t> dword(uint32_t v) {
    return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
}

// A call list view that ignores every row change, so the list runs with nothing to show it in.
struct TNoRows : calls::ICallRows {
    void AddRow(calls::TCall&) override {}
    void RefreshRow(calls::TCall&) override {}
    void RekeyRow(uint32_t, uint32_t) override {}
    void RemoveRow(calls::TCall&) override {}
};

void BM_ConnectedCallCpu(benchmark::State& state) {
    const auto seconds = int(state.range(0));
    // Names this thread "Main" so that ThreadCpuSeconds reports its time under the key that
    // percent("Main") reads below.
    pthread_setname_np(pthread_self(), "Main");
    scripted::TScriptedDriver driver(scripted::DriverPath());
    // CONNECT_REQ is answered with a CONNECT_CONF that carries 0x101 and then two zero bytes;
    // every other put goes to the stock confirmer. SelectCall uses 0x101 later.
    driver->SetResponder([](const scripted::Message& put) -> std::vector<scripted::Message> {
        if (scripted::CommandOf(put) == CapiCmd::Connect && scripted::SubcommandOf(put) == CapiSub::Req) {
            auto p = dword(0x101);
            p.insert(p.end(), {0, 0});
            return {scripted::MakeMessage(1, CapiCmd::Connect, CapiSub::Conf, scripted::NumberOf(put), p)};
        }
        return scripted::ConfirmRequests()(put);
    });
    TCapi20 capi;
    capi.OnMsgHandler = [](TCapiThread*) {};
    capi.SetBlockSize(160);
    if (!capi.OpenDevice(scripted::DriverPath())) {
        state.SkipWithError("no driver");
        return;
    }
    calls::TCapiCallDriver calldriver(capi);
    TNoRows rows;
    calls::TCallList list(&calldriver, &rows);
    audio::TWaveI waveIn;
    audio::TWaveO waveOut;
    for (audio::TWaveDevice* engine :
         {static_cast<audio::TWaveDevice*>(&waveIn), static_cast<audio::TWaveDevice*>(&waveOut)}) {
        engine->SetUseDirectSound(true);
        engine->SetUseWASAPI(true);
        engine->SetBits(audio::TBits::_16);
        engine->SetSamples(audio::TSamples::_16kHz);
    }
    // The callback only records the direction under postLock. mainThread later calls AudioOpened
    // for it, so the pump's own handling runs on the thread that calls mainThread.
    calls::TAudioPump pump(list, calldriver, waveIn, waveOut);
    std::mutex postLock;
    std::deque<std::pair<calls::TAudioDirection, bool>> posted;
    pump.OnAudioOpened = [&](calls::TAudioDirection w) {
        std::lock_guard lock(postLock);
        posted.emplace_back(w, true);
    };
    list.SetAudio(&pump);
    // Only a connect of type 0x81 hands its PLCI to the list; other types are ignored.
    capi.OnConnect = [&](uint32_t plci, uint16_t type) {
        if (type == 0x81)
            list.AssignPLCI(plci);
    };
    capi.OnConnectActive = [&](uint32_t plci, uint16_t) { list.ConnectActive(plci); };
    capi.OnB3Active = [&](uint32_t ncci, uint16_t) { list.B3Active(ncci); };
    capi.OnData = [&](uint32_t h, const void* d, uint16_t n) { pump.CapiData(h, d, n); };

    uint16_t number = 0;
    // Each injected message takes the next message number, starting at 1; a 60 s run injects about
    // 3000, well below the wrap of the 16-bit counter.
    auto inject = [&](uint8_t command, uint8_t sub, std::vector<uint8_t> p) {
        driver->Inject({scripted::MakeMessage(1, command, sub, ++number, p)});
    };
    // One turn of main-thread work: pending CAPI messages are processed, then the queued audio
    // events are swapped out under the lock and applied with it released, each calling AudioOpened
    // or AudioClosed by its flag.
    auto mainThread = [&] {
        capi.ProcessMessages();
        std::deque<std::pair<calls::TAudioDirection, bool>> work;
        {
            std::lock_guard lock(postLock);
            work.swap(posted);
        }
        for (const auto& [which, opened] : work)
            opened ? pump.AudioOpened(which) : pump.AudioClosed(which);
    };
    // Fifty rounds, each waiting up to 100 ms for the driver to be fetched from, running
    // mainThread and sleeping 2 ms. This gives the exchanges started by the previous step a
    // bounded time to finish.
    auto settle = [&] {
        for (int i = 0; i < 50; ++i) {
            driver->WaitUntilFetched(100ms);
            mainThread();
            std::this_thread::sleep_for(2ms);
        }
    };
    // 16 kHz linear speech, then a connected call with its B3 connection.
    inject(CapiCmd::Manufacturer, CapiSub::Conf, {1, 0, 0, 0, 'K', 'O', 'R', 'V', 5, 3, 1, 0x80, 0x3E});
    settle();
    // Buffers are created only after the first settle has processed the injected confirmation.
    pump.CreateBuffers();
    list.DialCall("200", "100");
    settle();
    inject(CapiCmd::ConnectActive, CapiSub::Ind, {1, 1, 0, 0, 0, 0, 0});
    settle();
    inject(CapiCmd::ConnectB3Active, CapiSub::Ind, {1, 1, 1, 0, 0});
    settle();
    // 0x101 is the value the responder returned in CONNECT_CONF.
    list.SelectCall(0x101);
    // If either engine is still closed after the call is selected, the pump never opened audio, so
    // the run is skipped.
    if (!waveOut.IsOpen() || !waveIn.IsOpen()) {
        state.SkipWithError("the devices did not open");
        return;
    }

    // frame is in bytes, so each block holds frame / 2 samples; 50 blocks make the tone that b %
    // 50 cycles through.
    const uint32_t frame = calls::TAudioPump::FrameSizeForRate(16000);
    std::vector<int16_t> tone(frame / 2 * 50); // one second of 1000 Hz, repeated
    for (size_t i = 0; i < tone.size(); ++i)
        tone[i] = int16_t(8000 * std::sin(2 * M_PI * 1000 * double(i) / 16000));
    for (auto _ : state) {
        const auto before = bench::ThreadCpuSeconds();
        const auto start = std::chrono::steady_clock::now();
        for (int b = 0; b < seconds * 50; ++b) {
            // The DATA_B3_IND carries this address, not a copy, so tone must stay alive and
            // unchanged while blocks are in flight.
            const auto* block = reinterpret_cast<const uint8_t*>(tone.data()) + (b % 50) * frame;
            std::vector<uint8_t> p = dword(0x10101);
            const auto address = uint64_t(uintptr_t(block));
            // After the zero bytes come the block length as two bytes, b % 7 as a cycling handle
            // byte, then the block's 64-bit address, lowest byte first.
            p.insert(p.end(), {0, 0, 0, 0, uint8_t(frame), uint8_t(frame >> 8), uint8_t(b % 7), 0, 0, 0});
            for (int i = 0; i < 8; ++i)
                p.push_back(uint8_t(address >> (8 * i)));
            inject(CapiCmd::DataB3, CapiSub::Ind, p);
            // Block b is due at start + 20 ms × (b + 1), so a slow turn does not push later blocks
            // back; block 0 is due at 20 ms. Until then mainThread runs, sleeping no more than 5
            // ms at a time.
            const auto next = start + 20ms * (b + 1);
            while (std::chrono::steady_clock::now() < next) {
                mainThread();
                std::this_thread::sleep_until(std::min(next, std::chrono::steady_clock::now() + 5ms));
            }
        }
        const auto after = bench::ThreadCpuSeconds();
        // The CPU seconds a named thread used during the run, divided by the call's seconds, times
        // 100. A thread absent afterwards gives 0, and one absent before counts from 0. Example:
        // 1.2 s of CAPI time over 60 s gives 2.
        auto percent = [&](const std::string& name) {
            return after.count(name)
                       ? 100 * (after.at(name) - (before.count(name) ? before.at(name) : 0)) / seconds
                       : 0.0;
        };
        state.counters["main_pct"] = percent("Main");
        state.counters["capi_pct"] = percent("CAPI");
        state.counters["wavein_pct"] = percent("WaveIn");
        state.counters["waveout_pct"] = percent("WaveOut");
        // The sum of the three threads that move speech.
        state.counters["audio_threads_pct"] = percent("CAPI") + percent("WaveIn") + percent("WaveOut");
    }
    // OnData is cleared before the engines close, so no further incoming block reaches the pump
    // during teardown.
    capi.OnData = nullptr;
    waveIn.Close();
    waveOut.Close();
    list.SetAudio(nullptr);
    capi.CloseDevice();
    list.ClearAll();
}
// One iteration covering 60 seconds of call.
BENCHMARK(BM_ConnectedCallCpu)->Arg(60)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

BENCHMARK_MAIN();
