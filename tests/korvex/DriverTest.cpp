// Shared steps of the driver tests.
#include "DriverTest.h"

#include <thread>

namespace korvextest {

void DriverTest::SetUp() {
    PrepareDataFolder();
}

// Stops listening before releasing, and only when the library loaded; the reset runs in every
// case, so a test whose Open failed early still ends with no client.
void DriverTest::TearDown() {
    if (client && client->Loaded()) {
        client->Listen(false);
        client->Release();
    }
    client.reset();
}

// The profile is written before the library is created so that the driver finds it when loading.
// An ASSERT here returns only from this helper, so a caller goes on after a failed step unless it
// checks for a fatal failure.
void DriverTest::Open(const profiles::TProfile& p, bool listen, std::uint16_t rate) {
    profile = p;
    sampleRate = rate;
    WriteProfile(profile);
    client = std::make_unique<TKorvexClient>(DriverLibrary());
    ASSERT_TRUE(client->Loaded());
    // Register gives 0 on success; any other value fails with the client's Fatal() text attached.
    ASSERT_EQ(client->Register(), 0u) << client->Fatal();
    // Trace() has KORV 14 texts to collect only because of this request.
    client->Korv(1, 0, {1}); // SIP trace on
    if (listen)
        client->Listen(true);
    // Runs last, so that once it is confirmed, the requests sent before it have been handled.
    ASSERT_TRUE(ConfirmSampleRate());
}

bool DriverTest::ConfirmSampleRate() {
    client->SetSampleRate(sampleRate);
    // Accepts any confirmation of KORV function 5, the sample-rate request; has_value turns a
    // timeout into false.
    return client
        ->WaitFor([](const TReceived& m) { return m.subcommand == CapiSub::Conf && m.KorvFunction() == 5; })
        .has_value();
}

std::optional<std::string> DriverTest::WaitRegistration(int state, std::chrono::milliseconds timeout) {
    // One deadline for all reports: each WaitKorv gets only the time that is left, so reports of
    // other states do not lengthen the total wait.
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < end) {
        auto m = client->WaitKorv(
            2, std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()));
        if (!m)
            break;
        // A report is read as a state byte, an account struct and a reason struct; the account is
        // read only to reach the reason.
        TCapiMessage r = m->KorvReader();
        const int got = r.ReadByte();
        r.ReadStruct(); // account
        const auto reason = r.ReadStruct();
        // Reports of other states are consumed and skipped. The reason may be empty, so an empty
        // string still means the state arrived, and only nullopt means it did not.
        if (got == state)
            return std::string(reason.begin(), reason.end());
    }
    return std::nullopt;
}

std::uint32_t DriverTest::Dial(const std::string& number, bool anonymous) {
    client->Connect(number, anonymous);
    auto conf = client->WaitFor(CapiCmd::Connect, CapiSub::Conf);
    if (!conf)
        return 0;
    TCapiMessage r = conf->Reader();
    // The first word of the CONF is its info. Only 0 gives the PLCI; any other value, like a
    // missing CONF, gives 0.
    return r.ReadWord() == 0 ? conf->id : 0;
}

std::uint32_t DriverTest::StartSpeech(std::uint32_t plci) {
    client->Simple(CapiCmd::ConnectB3, CapiSub::Req, plci);
    auto active = client->WaitFor(CapiCmd::ConnectB3Active, CapiSub::Ind);
    return active ? active->id : 0;
}

void DriverTest::SendTone(const std::vector<std::uint32_t>& nccis, double frequency, int ms) {
    // One 20 ms block: 8000 / 50 = 160 samples, 16000 / 50 = 320.
    const std::size_t block = sampleRate / 50;
    std::vector<std::int16_t> samples(block);
    auto next = std::chrono::steady_clock::now();
    // Static, so the sine continues across calls, frequencies and tests in this process instead of
    // restarting at phase 0.
    static std::size_t phase = 0;
    // `ms` is rounded up to whole blocks: 1200 gives 60 blocks, 50 gives 3.
    for (int sent = 0; sent < ms; sent += 20) {
        for (std::size_t i = 0; i < block; ++i, ++phase)
            samples[i] = static_cast<std::int16_t>(
                8000 * std::sin(2 * M_PI * frequency * static_cast<double>(phase) / sampleRate));
        for (const std::uint32_t ncci : nccis)
            client->SendData(ncci, samples);
        // Sleeping to an absolute schedule keeps the time spent sending from adding up as drift.
        next += std::chrono::milliseconds(20);
        std::this_thread::sleep_until(next);
    }
}

void DriverTest::ExpectToneEchoed(std::uint32_t ncci) {
    SendTone(ncci, 1000, 1200);
    const auto heard = client->Speech(ncci);
    // At least half a second must have come back, and only the last half second is measured, once
    // the echo has had time to arrive.
    ASSERT_GT(heard.size(), sampleRate / 2u);
    EXPECT_GT(ToneLevel({heard.end() - sampleRate / 2, heard.end()}, 1000, sampleRate), 0.1) << "the echo";
}

void DriverTest::HangUp(std::uint32_t plci) {
    // The NCCI is taken to be the call's B3 connection number 1, placed in the upper word above
    // the PLCI.
    client->Simple(CapiCmd::DisconnectB3, CapiSub::Req, 0x10000 | plci);
    client->Simple(CapiCmd::Disconnect, CapiSub::Req, plci);
    EXPECT_TRUE(WaitDisconnect(plci));
}

std::optional<TReceived> DriverTest::WaitDisconnect(std::uint32_t plci, std::chrono::milliseconds timeout) {
    return client->WaitFor(
        [plci](const TReceived& m) {
            // Only this PLCI matches; disconnects of other calls are passed over.
            return m.command == CapiCmd::Disconnect && m.subcommand == CapiSub::Ind && m.id == plci;
        },
        timeout);
}

std::optional<TReceived> DriverTest::WaitInfo(std::uint32_t plci, std::uint16_t info,
                                              std::chrono::milliseconds timeout) {
    return client->WaitFor(
        [=](const TReceived& m) {
            if (m.command != CapiCmd::Info || m.subcommand != CapiSub::Ind || m.id != plci)
                return false;
            TCapiMessage r = m.Reader();
            // The first word of the INFO_IND parameters is the info number, such as InfoAlerting
            // or InfoProgress.
            return r.ReadWord() == info;
        },
        timeout);
}

std::optional<std::uint32_t> DriverTest::NextStatistic(std::size_t index) {
    auto stats = client->WaitKorv(10, std::chrono::seconds(5));
    if (!stats)
        return std::nullopt;
    TCapiMessage r = stats->KorvReader();
    // Reads and drops `index` dwords: index 2 skips two and returns the third.
    for (std::size_t i = 0; i < index; ++i)
        r.ReadDword();
    return r.ReadDword();
}

std::string DriverTest::Trace() {
    std::string all;
    for (const TReceived& m : client->All()) {
        if (m.subcommand != CapiSub::Ind || m.KorvFunction() != 14)
            continue;
        TCapiMessage r = m.KorvReader();
        // Past 14 fixed bytes come a direction byte (nonzero prints "--> "), then a field skipped
        // by its own length byte; the rest of the message is the text.
        r.Skip(14);
        all += r.ReadByte() ? "--> " : "<-- ";
        r.Skip(r.ReadByte());
        all += std::string(reinterpret_cast<const char*>(r.CurrentPointer()), r.Remaining()) + "\n";
    }
    return all;
}

double DriverTest::ToneLevel(const std::vector<std::int16_t>& samples, double frequency, std::uint32_t rate) {
    if (samples.empty())
        return 0;
    // Radians per sample at the target frequency: 1000 Hz at 8000 gives pi/4, so coeff =
    // 2cos(pi/4) ≈ 1.414.
    const double w = 2 * M_PI * frequency / rate;
    const double coeff = 2 * std::cos(w);
    double s1 = 0, s2 = 0;
    for (std::int16_t x : samples) {
        // Samples are scaled to -1..1 so that the result is relative to full scale.
        const double s0 = x / 32768.0 + coeff * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    const double power = s1 * s1 + s2 * s2 - coeff * s1 * s2;
    // The squared magnitude is clamped at 0 before the square root. Scaling by 2/N makes a pure
    // sine of amplitude A report about A.
    return 2 * std::sqrt(std::max(power, 0.0)) / static_cast<double>(samples.size());
}

} // namespace korvextest
