// Reads /proc/self/task/<tid>/{comm,stat}.
#include "ThreadCpu.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

namespace bench {

std::map<std::string, double> ThreadCpuSeconds() {
    std::map<std::string, double> result;
    // Clock ticks per second; the utime and stime fields of stat are counted in these ticks, so
    // dividing by it gives seconds.
    const double tick = double(sysconf(_SC_CLK_TCK));
    std::error_code error;
    // With the error_code overload, a missing or unreadable task folder ends the loop instead of
    // throwing, and the map comes back empty.
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", error)) {
        std::ifstream commFile(task.path() / "comm");
        std::string name;
        std::getline(commFile, name);
        std::ifstream statFile(task.path() / "stat");
        const std::string stat((std::istreambuf_iterator<char>(statFile)), std::istreambuf_iterator<char>());
        // The last ')' is searched because the thread name inside the parentheses may itself hold
        // ')' or spaces; nameEnd + 2 skips ") " and lands on field 3.
        const auto nameEnd = stat.rfind(')');
        if (nameEnd == std::string::npos)
            continue; // the thread ended meanwhile
        // Fields after the parenthesised name: state is field 3, utime 14, stime 15.
        std::istringstream fields(stat.substr(nameEnd + 2));
        std::string field;
        double ticks = 0;
        for (int i = 3; i <= 15 && fields >> field; ++i)
            if (i == 14 || i == 15)
                ticks += std::stod(field);
        // Threads sharing a name add up: two threads with 1.5 s and 0.5 s give 2.0 s under their
        // name.
        result[name] += ticks / tick;
    }
    return result;
}

} // namespace bench
