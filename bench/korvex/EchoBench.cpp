// The driver's echo canceller on a synthetic room at 16 kHz: the echo return loss enhancement after
// 3 s of convergence (counter ERLE_dB) for the delays the program's buffering and a room give, with the
// profile's default tail and a longer one, and the CPU it costs (time per second of call, counter
// cpu_share: the share of one core a call takes).
#include "SyntheticEcho.h"

#include <benchmark/benchmark.h>

namespace {

void EchoCanceller(benchmark::State& state) {
    const auto delayMs = double(state.range(0));
    const int tailMs = int(state.range(1));
    constexpr std::uint32_t rate = 16000;
    constexpr double seconds = 4;
    const auto echo = korvextest::MakeSyntheticEcho(rate, seconds, delayMs);
    double reduction = 0;
    for (auto _ : state) {
        korvex::TEchoCanceller canceller({tailMs, true, 15, false}, rate);
        reduction = korvextest::EchoReduction(canceller, echo, rate);
        benchmark::DoNotOptimize(reduction);
    }
    state.counters["ERLE_dB"] = reduction;
    state.counters["cpu_per_call_second"] = benchmark::Counter(
        double(state.iterations()) * seconds, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

BENCHMARK(EchoCanceller)
    ->ArgNames({"delay_ms", "tail_ms"})
    ->ArgsProduct({{40, 80, 120}, {100, 200}})
    ->Unit(benchmark::kMillisecond);

} // namespace
