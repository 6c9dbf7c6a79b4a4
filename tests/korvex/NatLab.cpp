/*
 * Builds three network namespaces joined by veth pairs. The constructor moves the calling thread
 * into a fresh namespace for the phone. It then starts two sleeping holder processes, whose own
 * namespaces become the gateway and the outside network, and wires addresses, routes and the
 * gateway's nftables rules with ip and nft. The holders' pids are the handle for everything later:
 * each command reaches a namespace through nsenter on that pid. A failed step sets problem and
 * leaves the constructor early. The destructor stops the daemons before the holders, whose exit
 * ends their namespaces.
 */
#include "NatLab.h"

#include <sched.h>

#include <filesystem>
#include <fstream>
#include <thread>

namespace korvextest {

namespace {
// The local network goes out masqueraded; miniupnpd adds its forwards to the chains of table "lab".
constexpr const char* GatewayRules = R"(
table ip outbound {
    chain postrouting {
        type nat hook postrouting priority 100; policy accept;
        oifname "wan0" masquerade
    }
}
table inet lab {
    chain forward {
        type filter hook forward priority 0; policy accept;
        jump lab_forward
    }
    chain lab_forward {
    }
    chain prerouting {
        type nat hook prerouting priority -100; policy accept;
        jump lab_prerouting
    }
    chain postrouting {
        type nat hook postrouting priority 100; policy accept;
        jump lab_postrouting
    }
    chain lab_prerouting {
    }
    chain lab_postrouting {
    }
})";

// The trailing blank lets a command follow directly, run inside the namespace of the holder's
// process.
std::string in(const std::unique_ptr<TPeer>& holder) {
    return "nsenter -t " + std::to_string(holder->Pid()) + " -n ";
}
} // namespace

TNatLab::TNatLab(const std::string& folder) : folder(folder) {
    // Only the calling thread changes namespace, which is why threads it starts afterwards share
    // the phone's network.
    if (unshare(CLONE_NEWNET) != 0) {
        problem = "no network namespace of our own (root needed)";
        return;
    }
    // Each of the other two networks is held open by a sleeping process of its own.
    gateway = std::make_unique<TPeer>(folder, "gateway.log",
                                      std::vector<std::string>{"unshare", "-n", "sleep", "3600"});
    outside = std::make_unique<TPeer>(folder, "outside.log",
                                      std::vector<std::string>{"unshare", "-n", "sleep", "3600"});
    // unshare runs sleep once it has its own network.
    const auto sleeping = [](const std::unique_ptr<TPeer>& holder) {
        // Until unshare has replaced itself with sleep, /proc/pid/exe names unshare, and the
        // holder's own namespace may not exist yet. A read error gives an empty path, which counts
        // as not sleeping.
        std::error_code error;
        const auto exe =
            std::filesystem::read_symlink("/proc/" + std::to_string(holder->Pid()) + "/exe", error);
        return exe.filename() == "sleep";
    };
    // Waits at most 200 × 20 ms = 4 s for both holders; running out of time does not set problem
    // by itself.
    for (int i = 0; i < 200 && !(sleeping(gateway) && sleeping(outside)); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const std::string gw = in(gateway), out = in(outside);
    // The rules go to a file in the folder so that nft, run later inside the gateway's namespace,
    // can read them.
    std::ofstream(folder + "/gateway.nft") << GatewayRules;
    const bool built =
        run("ip link set lo up") &&
        run("ip link add lan1 type veth peer name lan0 netns " + std::to_string(gateway->Pid())) &&
        run(gw + "ip link add wan0 type veth peer name wan1 netns " + std::to_string(outside->Pid())) &&
        run("ip addr add " + Phone + "/24 dev lan1") && run("ip link set lan1 up") &&
        run("ip route add default via 192.168.77.1") && run(gw + "ip link set lo up") &&
        run(gw + "ip addr add 192.168.77.1/24 dev lan0") && run(gw + "ip link set lan0 up") &&
        run(gw + "ip addr add " + Public + "/24 dev wan0") && run(gw + "ip link set wan0 up") &&
        run(gw + "sysctl -qw net.ipv4.ip_forward=1") && run(out + "ip link set lo up") &&
        run(out + "ip addr add " + Server + "/24 dev wan1") && run(out + "ip link set wan1 up") &&
        run(gw + "nft -f '" + folder + "/gateway.nft'");
    if (!built) {
        problem = "the networks could not be built (ip, nft): see " + folder;
        return;
    }
    // tcpdump runs in the outside namespace on wan1. -l gives line-buffered output, -A prints
    // payloads as text and -s 0 keeps whole packets, UDP only.
    capture = std::make_unique<TPeer>(folder, "outside.pcap.txt",
                                      Outside({"tcpdump", "-i", "wan1", "-n", "-l", "-A", "-s", "0", "udp"}));
    // tcpdump prints "listening on" once it captures; waiting up to 200 × 50 ms = 10 s for it
    // keeps a test's first packets from being missed.
    for (int i = 0; i < 200 && OutsideTraffic().find("listening on") == std::string::npos; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

TNatLab::~TNatLab() {
    // The daemons first, while their networks still exist.
    upnp.reset();
    capture.reset();
    // The holders go last; each TPeer's destructor stops its process, and with it goes the
    // namespace it held.
    gateway.reset();
    outside.reset();
}

// Both output streams are appended to commands.log in the folder; true only when the shell exits
// with status 0.
bool TNatLab::run(const std::string& command) {
    return std::system((command + " >>'" + folder + "/commands.log' 2>&1").c_str()) == 0;
}

bool TNatLab::StartUpnp() {
    const std::string conf = folder + "/miniupnpd.conf";
    std::ofstream(conf) << "ext_ifname=wan0\nlistening_ip=lan0\nport=0\nenable_natpmp=no\nenable_upnp=yes\n"
                           "secure_mode=yes\nuuid=3d3cec3a-8cf0-11e0-98ee-001a6b5ecb8e\n"
                           "upnp_table_name=lab\nupnp_nat_table_name=lab\nupnp_forward_chain=lab_forward\n"
                           "upnp_nat_chain=lab_prerouting\nupnp_nat_postrouting_chain=lab_postrouting\n"
                           "lease_file="
                        << folder << "/miniupnpd.leases\nallow 1024-65535 192.168.77.0/24 1024-65535\n"
                        << "deny 0-65535 0.0.0.0/0 0-65535\n";
    // -d keeps the daemon in the foreground, so this TPeer owns the process and its log; nsenter
    // puts it in the gateway's namespace.
    upnp = std::make_unique<TPeer>(folder, "miniupnpd.log",
                                   std::vector<std::string>{"nsenter", "-t", std::to_string(gateway->Pid()),
                                                            "-n", "miniupnpd", "-d", "-P",
                                                            folder + "/miniupnpd.pid", "-f", conf});
    // Ready once the log reports its HTTP port, checked up to 200 × 50 ms = 10 s. On false the
    // daemon is left running until the destructor.
    for (int i = 0; i < 200; ++i) {
        if (upnp->Log().find("HTTP listening on port") != std::string::npos)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

std::string TNatLab::Forwards() const {
    const std::string path = folder + "/forwards.txt";
    // system returns only an exit status, so the listing goes through a file. Errors are
    // redirected into the same file and appear in the returned text.
    std::system((in(gateway) + "nft list table inet lab > '" + path + "' 2>&1").c_str());
    std::ifstream file(path);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

std::vector<std::string> TNatLab::Outside(std::vector<std::string> argv) const {
    for (std::string& a : argv)
        if (a == "127.0.0.1")
            a = Server;
    argv.insert(argv.begin(), {"nsenter", "-t", std::to_string(outside->Pid()), "-n"});
    return argv;
}

bool TNatLab::ListensOutside(int port) {
    // ss prints listening UDP sockets on that source port without a header; grep -q . succeeds
    // only if at least one line came out.
    return run(in(outside) + "ss -Hlnu 'sport = :" + std::to_string(port) + "' | grep -q .");
}

std::string TNatLab::OutsideTraffic() const {
    // Empty when no capture was started, as after a failed build.
    return capture ? capture->Log() : std::string();
}

} // namespace korvextest
