// Driver figures on loopback. Registration: LISTEN_REQ to the "registered" report at kamailio.
// Delay: a tone burst written with DATA_B3_REQ, echoed by sipp, back in DATA_B3_IND; the echo adds
// well under a millisecond, so the figure is the driver's send path plus its receive path, jitter
// buffer included. CPU: the driver thread's time during a call with baresip, per minute of call.
#include "Baresip.h"
#include "KorvexClient.h"
#include "TestPeers.h"
#include "ThreadCpu.h"

#include "CapiTypes.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <thread>

using namespace korvextest;
using Clock = std::chrono::steady_clock;

namespace {

// The profile is written before the driver library is loaded. The function returns null if the
// library does not load or Register returns nonzero. It listens only when asked and sets the
// sample rate last.
std::unique_ptr<TKorvexClient> openDriver(const profiles::TProfile& profile, std::uint16_t rate,
                                          bool listen) {
    WriteProfile(profile);
    auto client = std::make_unique<TKorvexClient>(DriverLibrary());
    if (!client->Loaded() || client->Register() != 0)
        return nullptr;
    if (listen)
        client->Listen(true);
    client->SetSampleRate(rate);
    return client;
}

// Waits up to 5 s for each message of kind 2 and returns true at the first one whose first byte is
// 2. A 5 s gap with no message returns false.
bool waitRegistered(TKorvexClient& client) {
    for (;;) {
        auto m = client.WaitKorv(2, std::chrono::seconds(5));
        if (!m)
            return false;
        if (m->KorvReader().ReadByte() == 2)
            return true;
    }
}

// Dials and starts speech; the NCCI, 0 on failure.
std::uint32_t call(TKorvexClient& client, const std::string& number) {
    // The call is placed in steps: CONNECT_CONF, then CONNECT_ACTIVE_IND, then CONNECT_B3_REQ
    // addressed with the confirmation's id. The id of CONNECT_B3_ACTIVE_IND is the NCCI returned.
    client.Connect(number);
    auto conf = client.WaitFor(CapiCmd::Connect, CapiSub::Conf);
    if (!conf || !client.WaitFor(CapiCmd::ConnectActive, CapiSub::Ind))
        return 0;
    client.Simple(CapiCmd::ConnectB3, CapiSub::Req, conf->id);
    auto active = client.WaitFor(CapiCmd::ConnectB3Active, CapiSub::Ind);
    return active ? active->id : 0;
}

void hangUp(TKorvexClient& client, std::uint32_t ncci) {
    client.Simple(CapiCmd::DisconnectB3, CapiSub::Req, ncci);
    // DISCONNECT_REQ is addressed with the NCCI's low 16 bits, the PLCI part.
    client.Simple(CapiCmd::Disconnect, CapiSub::Req, ncci & 0xFFFF);
    client.WaitFor(CapiCmd::Disconnect, CapiSub::Ind);
}

// CPU seconds used so far by the driver's SIP thread.
double driverThreadSeconds() {
    // Gives 0 while no thread of that name exists.
    const auto threads = bench::ThreadCpuSeconds();
    const auto sip = threads.find("korvex-sip");
    return sip == threads.end() ? 0 : sip->second;
}

// Each iteration opens and releases its own client. The manual timer covers only the time from
// Listen(true) to the registered report, so loading the driver is not counted.
void BM_RegisterTime(benchmark::State& state) {
    auto profile = MakeProfile("alice", "alicepw", KamailioPort());
    for (auto _ : state) {
        auto client = openDriver(profile, 8000, false);
        if (!client) {
            state.SkipWithError("driver did not open");
            return;
        }
        const auto start = Clock::now();
        client->Listen(true);
        if (!waitRegistered(*client)) {
            state.SkipWithError("not registered");
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        client->Listen(false);
        client->Release();
    }
}
BENCHMARK(BM_RegisterTime)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);

void BM_SpeechDelay(benchmark::State& state) {
    const auto rate = static_cast<std::uint16_t>(state.range(0));
    const int port = FreePort();
    // An echo peer on a free port reflects the speech it receives. The 200 ms sleep gives it time
    // to start before the call is placed.
    TPeer echo(ScratchFolder("echo"), "sipp.log",
               SippArgs("uas_answer.xml", port, FreePort(), {"-rtp_echo", "-timeout", "120s"}));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    auto client = openDriver(MakeProfile("alice", "alicepw", 0), rate, false);
    const std::uint32_t ncci = client ? call(*client, "sip:echo@127.0.0.1:" + std::to_string(port)) : 0;
    if (!ncci) {
        state.SkipWithError("no call");
        return;
    }
    // Samples per 20 ms block: 160 at 8000 Hz, 320 at 16000 Hz.
    const std::size_t block = rate / 50;
    std::vector<std::int16_t> silence(block, 0), burst(block);
    for (std::size_t i = 0; i < block; ++i)
        burst[i] =
            static_cast<std::int16_t>(12000 * std::sin(2 * M_PI * 1000.0 * static_cast<double>(i) / rate));
    std::vector<double> delays;
    // next carries over between iterations, so the 20 ms pacing continues without a gap from one
    // round to the next.
    auto next = Clock::now();
    for (auto _ : state) {
        // 300 ms of silence, one 20 ms burst, 300 ms of silence; the burst's first loud block back.
        const std::size_t before = client->SpeechBlocks(ncci);
        Clock::time_point sent{};
        // 31 blocks of 20 ms each: 15 silent, the burst at i == 15, then 15 silent.
        for (int i = 0; i < 31; ++i) {
            if (i == 15) {
                sent = Clock::now();
                client->SendData(ncci, burst);
            } else {
                client->SendData(ncci, silence);
            }
            next += std::chrono::milliseconds(20);
            std::this_thread::sleep_until(next);
        }
        const auto heard = client->Speech(ncci);
        const auto times = client->SpeechBlockTimes(ncci);
        double delay = -1;
        // The delay is taken from the first new block whose mean absolute sample exceeds 1000 and
        // which arrived after the burst was sent. At 8000 Hz, a block summing to 200000 has a mean
        // of 1250 and counts.
        for (std::size_t b = before; b < times.size() && delay < 0; ++b) {
            double energy = 0;
            for (std::size_t i = b * block; i < (b + 1) * block && i < heard.size(); ++i)
                energy += std::abs(heard[i]);
            if (energy / static_cast<double>(block) > 1000 && times[b] > sent)
                delay = std::chrono::duration<double>(times[b] - sent).count();
        }
        if (delay < 0) {
            // The loop ends, but the call is still hung up and the client released below.
            state.SkipWithError("burst not heard back");
            break;
        }
        delays.push_back(delay);
        // The manual time is the delay itself, so the reported time per iteration is the speech
        // delay.
        state.SetIterationTime(delay);
    }
    if (!delays.empty())
        state.counters["max_ms"] = *std::max_element(delays.begin(), delays.end()) * 1000;
    hangUp(*client, ncci);
    client->Release();
}
BENCHMARK(BM_SpeechDelay)
    ->Arg(8000)
    ->Arg(16000)
    ->UseManualTime()
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond);

// A peer registers and the client registers, listening. After the call is placed, 500 tone blocks
// are sent at 20 ms steps, and the driver's SIP thread CPU time over that span is the iteration
// time.
void BM_CallCpu(benchmark::State& state) {
    const bool opus = state.range(0) != 0;
    const auto rate = static_cast<std::uint16_t>(state.range(1));
    TBaresip bob("bench-baresip", KamailioPort(), "bob", "bobpw", opus ? "opus" : "PCMA", 440);
    auto profile = MakeProfile("alice", "alicepw", KamailioPort());
    profile.Codecs = profiles::ParseCodecs(opus ? "107" : "8");
    auto client = openDriver(profile, rate, true);
    if (!bob.Registered() || !client || !waitRegistered(*client)) {
        state.SkipWithError("no registration");
        return;
    }
    const std::uint32_t ncci = call(*client, "bob");
    if (!ncci) {
        state.SkipWithError("no call");
        return;
    }
    std::vector<std::int16_t> tone(rate / 50);
    for (std::size_t i = 0; i < tone.size(); ++i)
        tone[i] =
            static_cast<std::int16_t>(6000 * std::sin(2 * M_PI * 500.0 * static_cast<double>(i) / rate));
    for (auto _ : state) {
        const double cpuStart = driverThreadSeconds();
        const auto start = Clock::now();
        auto next = start;
        for (int i = 0; i < 500; ++i) { // 10 s of speech both ways
            client->SendData(ncci, tone);
            next += std::chrono::milliseconds(20);
            std::this_thread::sleep_until(next);
        }
        // Example: 0.3 s of CPU over 10 s of wall time gives 3 % of a core and 1.8 s per call
        // minute.
        const double wall = std::chrono::duration<double>(Clock::now() - start).count();
        const double cpu = driverThreadSeconds() - cpuStart;
        state.SetIterationTime(cpu);
        state.counters["cpu_percent_of_core"] = 100 * cpu / wall;
        state.counters["cpu_s_per_call_minute"] = cpu * 60 / wall;
    }
    hangUp(*client, ncci);
    client->Release();
}
BENCHMARK(BM_CallCpu)
    ->Args({0, 8000})
    ->Args({0, 16000})
    ->Args({1, 16000})
    ->ArgNames({"opus", "rate"})
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// Runs one of the kamailio fixture's scripts; its exit status.
int kamailioScript(const std::string& script) {
    // The scripts come from the source tree, and the state folder from the environment that main
    // sets.
    const std::string scripts = std::string(KORVEX_BENCH_SOURCE) + "/tests/interop/kamailio/";
    TPeer run(ScratchFolder("kamailio"), script + ".log",
              {scripts + script, FromEnvironment("CW_KAMAILIO_STATE")});
    return run.Wait(std::chrono::minutes(2));
}

} // namespace

// setenv with 0 keeps a value already in the environment; the state folder is always overwritten.
// A failing start script ends the run before any benchmark. The exit status reflects only the stop
// script, not the benchmark results.
int main(int argc, char** argv) {
    // Run by hand, not by ctest: the variables a test registration gives come from the build.
    setenv("KORVEX_LIBRARY", KORVEX_BENCH_LIBRARY, 0);
    setenv("KORVEX_SIPP_DIR", KORVEX_BENCH_SOURCE "/tests/interop/sipp", 0);
    setenv("CW_KAMAILIO_STATE", KORVEX_BENCH_STATE, 1);
    PrepareDataFolder();
    if (kamailioScript("start.sh") != 0)
        return 1;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return kamailioScript("stop.sh") == 0 ? 0 : 1;
}
