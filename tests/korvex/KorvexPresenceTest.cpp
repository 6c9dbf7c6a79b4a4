// Presence through kamailio: the driver subscribes to baresip's presence and reports its states as
// KORV 16 until the program unsubscribes.
#include "Baresip.h"
#include "DriverTest.h"

#include <thread>

namespace korvextest {
namespace {

class KorvexPresence : public DriverTest {
protected:
    void SetUp() override {
        DriverTest::SetUp();
        if (!KamailioPort())
            GTEST_SKIP() << "kamailio fixture not running";
    }
    static std::vector<std::uint8_t> Struct(const std::string& text) {
        std::vector<std::uint8_t> data{static_cast<std::uint8_t>(text.size())};
        data.insert(data.end(), text.begin(), text.end());
        return data;
    }
    // The next KORV 16 for `number` with `state`.
    bool WaitPresence(const std::string& number, std::uint8_t state) {
        return client
            ->WaitFor([&](const TReceived& m) {
                if (m.subcommand != CapiSub::Ind || m.KorvFunction() != 16)
                    return false;
                TCapiMessage r = m.KorvReader();
                const std::uint8_t reported = r.ReadByte();
                const auto text = r.ReadStruct();
                return reported == state && std::string(text.begin(), text.end()) == number;
            })
            .has_value();
    }
};

} // namespace

TEST_F(KorvexPresence, WatchedPeerComesOnlineAndGoesOffline) {
    TBaresip bob("baresip", KamailioPort(), "bob", "bobpw", "PCMU", 440, true);
    ASSERT_TRUE(bob.Registered()) << bob.Log();
    bob.Command("presence_online");
    Open(MakeProfile("alice", "alicepw", KamailioPort()));
    ASSERT_TRUE(WaitRegistration(2));
    constexpr std::uint8_t online = 1, offline = 4;
    client->Korv(1, 32, Struct("bob"));
    ASSERT_TRUE(WaitPresence("bob", online)) << bob.Log();
    // The program renews every subscription after a registration: the state comes again, no new
    // subscription goes out.
    client->Korv(1, 32, Struct("bob"));
    EXPECT_TRUE(WaitPresence("bob", online));
    bob.Command("presence_offline");
    EXPECT_TRUE(WaitPresence("bob", offline)) << bob.Log();
    // Unsubscribing ends the subscription on the wire.
    client->Korv(1, 33, Struct("bob"));
    bool ended = false;
    for (int i = 0; i < 200 && !ended; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ended = Trace().find("Expires: 0") != std::string::npos;
    }
    EXPECT_TRUE(ended) << Trace();
}

} // namespace korvextest
