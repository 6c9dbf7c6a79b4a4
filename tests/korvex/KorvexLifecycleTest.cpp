// Loading, the exports, the profile and sample-rate answers, and release/unload without peers.
#include "DriverTest.h"

#include "capi20_abi.h"

#include <arpa/inet.h>
#include <dlfcn.h>
#include <filesystem>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace korvextest {
namespace {

// Adds nothing to DriverTest; each test opens the driver, or loads the library, itself.
class KorvexLifecycle : public DriverTest {};

TEST_F(KorvexLifecycle, ExportsOnlyTheCapiFunctions) {
    // RTLD_NOW makes a missing dependency fail here rather than at the first call, and RTLD_LOCAL
    // keeps the symbols out of the global namespace.
    void* library = dlopen(DriverLibrary().c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    // The loop covers each CAPI 2.0 entry point plus Get_Fatal, and each must resolve.
    for (const char* name : {"CAPI_INSTALLED", "CAPI_REGISTER", "CAPI_RELEASE", "CAPI_PUT_MESSAGE",
                             "CAPI_GET_MESSAGE", "CAPI_WAIT_FOR_SIGNAL", "CAPI_GET_MANUFACTURER",
                             "CAPI_GET_VERSION", "CAPI_GET_SERIAL_NUMBER", "CAPI_GET_PROFILE", "Get_Fatal"})
        EXPECT_NE(dlsym(library, name), nullptr) << name;
    // Our own code stays inside the library.
    EXPECT_EQ(dlsym(library, "_ZN6korvex13TKorvexDriver7ReleaseEv"), nullptr);
    auto installed = reinterpret_cast<CAPI_INSTALLED_FN>(dlsym(library, "CAPI_INSTALLED"));
    // Under CAPI 2.0, 0 from CAPI_INSTALLED means the interface is available.
    EXPECT_EQ(installed(), 0u);
    dlclose(library);
}

TEST_F(KorvexLifecycle, ManufacturerVersionAndProfile) {
    TKorvexClient c(DriverLibrary());
    ASSERT_TRUE(c.Loaded());
    const std::string manufacturer = c.Manufacturer();
    EXPECT_NE(manufacturer.find("KORVEX"), std::string::npos);
    EXPECT_EQ(manufacturer.find("AVM"), std::string::npos);
    const auto count = c.Profile(0);
    // Profile(0) returns the controller count little-endian in bytes 0–1, and it must be 1.
    EXPECT_EQ(count[0] | (count[1] << 8), 1);
    const auto controller = c.Profile(1);
    EXPECT_EQ(controller[0], 1);
    // Profile(1) describes controller 1, and byte 4 must have both of these bits set.
    EXPECT_TRUE(controller[4] & 0x08) << "DTMF";
    EXPECT_TRUE(controller[4] & 0x10) << "supplementary services";
}

TEST_F(KorvexLifecycle, SettingsRequestsAreConfirmed) {
    Open(MakeProfile("alice", "alicepw", 0), false);
    // The trace switch that opening sent.
    EXPECT_TRUE(client->WaitFor(
        [](const TReceived& m) { return m.subcommand == CapiSub::Conf && m.KorvFunction() == 0; }));
    // The sample rate, with the rate really used.
    for (std::uint16_t rate : {8000, 11025, 16000, 22050, 32000, 44100, 48000, 12345}) {
        client->SetSampleRate(rate);
        // Confirmations are marked read as they are taken, so each round takes the next KORV
        // function 5 confirmation in order.
        auto conf = client->WaitFor(
            [](const TReceived& m) { return m.subcommand == CapiSub::Conf && m.KorvFunction() == 5; });
        ASSERT_TRUE(conf) << rate;
        TCapiMessage r = conf->KorvReader();
        const auto body = r.ReadStruct();
        ASSERT_EQ(body.size(), 3u);
        EXPECT_EQ(body[0], 1);
        // Byte 0 must be 1 and bytes 1–2 carry the rate in use: each listed rate is kept, and
        // 12345 falls back to 8000.
        EXPECT_EQ(body[1] | (body[2] << 8), rate == 12345 ? 8000 : rate);
    }
}

TEST_F(KorvexLifecycle, MissingProfileReportedAtListen) {
    Open(MakeProfile("alice", "alicepw", 0), false);
    // The first client only created the data folder and profile; it is released before they are
    // removed.
    client->Release();
    std::filesystem::remove(PrepareDataFolder());
    client = std::make_unique<TKorvexClient>(DriverLibrary());
    // Registering still succeeds without a profile; its absence is reported only after LISTEN,
    // through the registration status.
    ASSERT_EQ(client->Register(), 0u);
    client->Listen(true);
    const auto reason = WaitRegistration(0);
    ASSERT_TRUE(reason);
    EXPECT_NE(reason->find("no profile"), std::string::npos) << *reason;
}

// Each round loads the library, registers, listens and releases. The release has to wake the
// receive thread blocked in CAPI_WAIT_FOR_SIGNAL so that it can be joined.
TEST_F(KorvexLifecycle, ReleaseWakesReceiverAndUnloadsHundredTimes) {
    // The system picks the port each round: a fixed one may be taken by a parallel test between rounds.
    auto profile = MakeProfile("alice", "alicepw", 0);
    profile.LocalPort = 0;
    WriteProfile(profile);
    for (int i = 0; i < 100; ++i) {
        TKorvexClient c(DriverLibrary());
        ASSERT_TRUE(c.Loaded());
        ASSERT_EQ(c.Register(), 0u) << "round " << i << ": " << c.Fatal();
        c.Listen(true);
        ASSERT_EQ(c.Release(), 0u);
        // The last wait of each round must end with CAPI_ILLAPPNR, because the application is
        // gone.
        EXPECT_EQ(c.LastWaitResult(), static_cast<std::uint32_t>(CAPI_ILLAPPNR));
    }
}

TEST_F(KorvexLifecycle, BusyPortFailsRegisterWithReason) {
    const auto p = MakeProfile("alice", "alicepw", 0);
    WriteProfile(p);
    // Binding the profile's UDP port on loopback first keeps the driver from taking it as its SIP
    // port.
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<std::uint16_t>(p.LocalPort));
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)), 0);
    TKorvexClient c(DriverLibrary());
    // Register must fail, and Fatal must then name the SIP port as the reason.
    EXPECT_NE(c.Register(), 0u);
    EXPECT_NE(c.Fatal().find("SIP port"), std::string::npos) << c.Fatal();
    // The socket is closed before c is destroyed at the end of the scope, which frees the port for
    // later tests.
    close(fd);
}

} // namespace
} // namespace korvextest
