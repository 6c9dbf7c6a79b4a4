// CPU time of this process's threads, summed per thread name, for the benchmarks that report what
// one engine thread costs.
#pragma once

#include <map>
#include <string>

namespace bench {

// User plus system seconds of every thread of this process, keyed by its name ("WaveOut", ...).
std::map<std::string, double> ThreadCpuSeconds();

} // namespace bench
