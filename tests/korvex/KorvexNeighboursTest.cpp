// Neighbours through mDNS/DNS-SD against an Avahi daemon the test starts on a private system bus (in
// a mount namespace of its own, so the host's /run is left alone): a second phone announced with
// avahi-publish arrives as a neighbour and leaves with TTL 0; our own announcement is seen by
// avahi-browse.
#include "DriverTest.h"

#include <cstdio>
#include <fstream>
#include <unistd.h>

namespace korvextest {
namespace {

// One neighbour indication as NextNeighbour decodes it. A ttl of 0 is how the test sees a
// neighbour leave.
struct TNeighbourReport {
    std::string uri, host, software;
    std::uint32_t ttl = 0;
};

// Runs the command through the shell with all output thrown away. Only exit status 0 counts as
// success, so a shell that cannot run the command also reads as false.
bool commandSucceeds(const std::string& command) {
    return std::system((command + " > /dev/null 2>&1").c_str()) == 0;
}

// Collects the command's standard output through popen, 512 bytes at a time, until end of file.
// Standard error is not captured, and a failed popen yields an empty string.
std::string commandOutput(const std::string& command) {
    std::string output;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[512];
        while (std::fgets(buffer, sizeof(buffer), pipe))
            output += buffer;
        pclose(pipe);
    }
    return output;
}

class KorvexNeighbours : public DriverTest {
protected:
    // Skips unless running as root with the daemons installed. It then writes a system-bus config
    // that listens on a socket in the scratch folder, plus an Avahi config limited to IPv4 on lo
    // with host name neighbour-test, which is where the expected "neighbour-test.local" comes
    // from.
    void SetUp() override {
        DriverTest::SetUp();
        if (geteuid() != 0 ||
            !commandSucceeds("command -v avahi-daemon avahi-publish avahi-browse dbus-daemon"))
            GTEST_SKIP() << "needs root (a mount namespace) and avahi-daemon, avahi-utils, dbus-daemon";
        folder = ScratchFolder("avahi");
        std::ofstream(folder + "/bus.conf")
            << "<busconfig><type>system</type><listen>unix:path=" << folder
            << "/bus</listen><auth>EXTERNAL</auth><policy context=\"default\"><allow user=\"*\"/>"
               "<allow own=\"*\"/><allow send_destination=\"*\"/><allow "
               "receive_sender=\"*\"/></policy></busconfig>\n";
        std::ofstream(folder + "/avahi.conf")
            << "[server]\nhost-name=neighbour-test\nuse-ipv4=yes\nuse-ipv6=no\n"
               "allow-interfaces=lo\n[wide-area]\nenable-wide-area=no\n"
               "[publish]\npublish-hinfo=no\npublish-workstation=no\n";
        bus = std::make_unique<TPeer>(folder, "bus.log",
                                      std::vector<std::string>{"dbus-daemon",
                                                               "--config-file=" + folder + "/bus.conf",
                                                               "--nofork", "--nopidfile"});
        // The variable also reaches avahi-publish, avahi-browse and the driver started later in
        // this process, so all of them use the private bus.
        setenv("DBUS_SYSTEM_BUS_ADDRESS", ("unix:path=" + folder + "/bus").c_str(), 1);
        // Waits up to 200 × 50 ms = 10 s for the bus socket. Avahi is started only after this
        // because it connects to the bus on startup.
        for (int i = 0; i < 200 && access((folder + "/bus").c_str(), F_OK) != 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        // unshare -m with private propagation mounts a fresh tmpfs on /run for Avahi alone. exec
        // makes the peer's process the daemon itself rather than the shell.
        avahi = std::make_unique<TPeer>(
            folder, "avahi.log",
            std::vector<std::string>{"unshare", "-m", "--propagation", "private", "sh", "-c",
                                     "mount -t tmpfs tmpfs /run && exec avahi-daemon -f " + folder +
                                         "/avahi.conf --no-drop-root --no-chroot --no-rlimits"});
        // Polls the daemon's state over the private bus, up to 200 × 100 ms = 20 s, until the
        // reply holds the int32 the grep expects.
        const std::string running = "dbus-send --system --reply-timeout=500 --print-reply "
                                    "--dest=org.freedesktop.Avahi / org.freedesktop.Avahi.Server.GetState "
                                    "2>/dev/null | grep -q 'int32 2'";
        bool ready = false;
        for (int i = 0; i < 200 && !(ready = std::system(running.c_str()) == 0); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        ASSERT_TRUE(ready) << avahi->Log();
    }
    // Stops the driver first, then the processes in reverse start order. The publisher goes before
    // Avahi, and Avahi before its bus. The bus address is then dropped from the environment.
    void TearDown() override {
        DriverTest::TearDown();
        publisher.reset();
        avahi.reset();
        bus.reset();
        unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
    }
    // Waits up to 20 s for the next KORV 15 indication and returns nullopt on timeout. The fields
    // are read in wire order: uri, host, ttl as a dword, then software.
    std::optional<TNeighbourReport> NextNeighbour() {
        auto m = client->WaitKorv(15, std::chrono::seconds(20));
        if (!m)
            return std::nullopt;
        TCapiMessage r = m->KorvReader();
        TNeighbourReport n;
        // Each call reads the next length-prefixed struct from the shared reader, so the call
        // order above must match the message layout.
        const auto text = [&r] {
            const auto bytes = r.ReadStruct();
            return std::string(bytes.begin(), bytes.end());
        };
        n.uri = text();
        n.host = text();
        n.ttl = r.ReadDword();
        n.software = text();
        return n;
    }
    std::string folder;
    std::unique_ptr<TPeer> bus, avahi, publisher;
};

TEST_F(KorvexNeighbours, AnnouncedPhoneComesAndGoesAndWeAreAnnounced) {
    publisher =
        std::make_unique<TPeer>(folder, "publish.log",
                                std::vector<std::string>{"avahi-publish", "-s", "Bob Phone", "_sip._udp",
                                                         "5999", "user=bob", "software=TestPhone/2"});
    // The driver is opened only after the publisher reports "Established", so the first neighbour
    // reported is Bob.
    for (int i = 0; i < 200 && publisher->Log().find("Established") == std::string::npos; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_NE(publisher->Log().find("Established"), std::string::npos) << publisher->Log();

    auto p = MakeProfile("alice", "alicepw", 0);
    p.MDNS = true;
    Open(p, false);
    const auto found = NextNeighbour();
    ASSERT_TRUE(found) << avahi->Log();
    EXPECT_EQ(found->uri, "sip:bob@127.0.0.1:5999");
    EXPECT_EQ(found->host, "neighbour-test.local");
    EXPECT_EQ(found->ttl, 120u);
    EXPECT_EQ(found->software, "TestPhone/2");

    // -rpt resolves, prints parsable ';'-separated lines and exits. Each try is capped at 10 s,
    // for up to 20 tries until alice's TXT shows up. The port field followed by the software TXT
    // then identifies our own announcement.
    std::string browsed;
    for (int i = 0; i < 20 && browsed.find("user=alice") == std::string::npos; ++i)
        browsed = commandOutput("timeout 10 avahi-browse -rpt _sip._udp");
    EXPECT_NE(browsed.find(";" + std::to_string(p.LocalPort) + ";\"software=Korvex"), std::string::npos)
        << browsed;
    EXPECT_NE(browsed.find("user=alice"), std::string::npos) << browsed;

    // Withdrawing Bob's service must yield a second report for the same URI with ttl 0.
    publisher->Stop();
    const auto gone = NextNeighbour();
    ASSERT_TRUE(gone);
    EXPECT_EQ(gone->uri, "sip:bob@127.0.0.1:5999");
    EXPECT_EQ(gone->ttl, 0u);
}

} // namespace
} // namespace korvextest
