// Many calls in a row against one sipp peer: memory stays flat and no thread is left behind.
#include "DriverTest.h"

#include <dirent.h>
#include <fstream>

namespace korvextest {
namespace {

long residentKb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atol(line.c_str() + 6);
    return 0;
}

int threadCount() {
    int count = 0;
    if (DIR* dir = opendir("/proc/self/task")) {
        while (const dirent* entry = readdir(dir))
            count += entry->d_name[0] != '.';
        closedir(dir);
    }
    return count;
}

class KorvexSoak : public DriverTest {};

TEST_F(KorvexSoak, FiveHundredCallsLeaveMemoryFlatAndNoThread) {
    constexpr int calls = 500;
    const int port = FreePort();
    TPeer peer(
        ScratchFolder("soak"), "sipp.log",
        SippArgs("uas_answer.xml", port, FreePort(), {"-m", std::to_string(calls), "-timeout", "300s"}));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const int threadsBefore = threadCount();
    Open(MakeProfile("alice", "alicepw", 0), false);
    const std::string uri = "sip:peer@127.0.0.1:" + std::to_string(port);
    long warm = 0;
    std::vector<std::int16_t> block(160, 0);
    for (int i = 0; i < calls; ++i) {
        const std::uint32_t plci = Dial(uri);
        ASSERT_NE(plci, 0u) << "call " << i;
        ASSERT_TRUE(client->WaitFor(CapiCmd::ConnectActive, CapiSub::Ind)) << "call " << i << "\n"
                                                                           << peer.Log();
        const std::uint32_t ncci = StartSpeech(plci);
        client->SendData(ncci, block);
        HangUp(plci);
        if (i == 49)
            warm = residentKb();
    }
    const long end = residentKb();
#ifndef __SANITIZE_ADDRESS__
    // The test client keeps every message it received (about 0.5 MB here); the driver must add
    // nothing that grows with the calls. (Under AddressSanitizer freed memory stays in quarantine,
    // so there LeakSanitizer checks this at exit instead.)
    EXPECT_LT(end - warm, 4096) << "resident memory grew from " << warm << " kB to " << end << " kB";
#else
    (void)end;
    (void)warm;
#endif
    client->Release();
    EXPECT_EQ(threadCount(), threadsBefore + 0) << "driver threads left after release";
    EXPECT_EQ(peer.Wait(std::chrono::seconds(20)), 0) << peer.Log();
}

} // namespace
} // namespace korvextest
