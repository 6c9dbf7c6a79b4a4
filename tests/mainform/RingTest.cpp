// The ring tone of an incoming call on the test sound server: heard on the default speaker until the
// answered call's own speaker opens; a second call during the first gets the call-waiting tone.
#include "CallEventsFixture.h"

#include "PulseTestServer.h"
#include "Tone.h"

#include <QFile>

using namespace audiotest;

namespace {

// Share of the loud 50 ms windows of the samples since `from` in which the given tones dominate.
double TonesHeard(Recorder& monitor, size_t from, std::initializer_list<double> frequencies) {
    const auto all = monitor.Samples();
    size_t loud = 0, tone = 0;
    for (size_t at = from; at + 400 <= all.size(); at += 400) {
        const std::vector<int16_t> part(all.begin() + long(at), all.begin() + long(at + 400));
        if (Rms(part) < 0.05)
            continue;
        ++loud;
        double share = 0;
        for (double f : frequencies)
            share += ToneShare(part, 8000, f);
        tone += share > 0.6;
    }
    return loud < 4 ? 0 : double(tone) / double(loud);
}

using RingTest = CallEventsTest;

} // namespace

TEST_F(RingTest, RingToneUntilTheSpeakerOpensThenCallWaitingTone) {
    for (const char* file : {"RingIn.wav", "CallWaiting.wav"})
        ASSERT_TRUE(QFile::copy(QString::fromStdString(platform::ProgramFolder()) + file,
                                QString::fromStdString(folder("resources")) + file));
    Recorder monitor("cw_speaker.monitor", 8000);
    ASSERT_TRUE(monitor.IsOpen());
    StartOpened();

    size_t from = monitor.Samples().size();
    Offer(0x101, "555");
    ASSERT_TRUE(WaitForRows({"555"}));
    ASSERT_TRUE(WaitForLog("Ring tone device opened"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return TonesHeard(monitor, from, {425, 480}) > 0.8; }, 5000));

    // Answered: the call's speaker opens and the ring stops at once.
    form->btConnectClick();
    Active(0x101);
    B3Active(0x10101);
    ASSERT_TRUE(WaitForLog("Ring tone device closed"));
    EXPECT_FALSE(form->StatusText().startsWith("Cannot open"));

    // A second call while the first one has its sound: the discreet tone.
    from = monitor.Samples().size();
    Offer(0x201, "777");
    ASSERT_TRUE(WaitForRows({"555", "777"}));
    EXPECT_TRUE(QTest::qWaitFor([&] { return TonesHeard(monitor, from, {440}) > 0.6; }, 6000))
        << TonesHeard(monitor, from, {440});

    Clear(0x201);
    Clear(0x101);
    EXPECT_TRUE(WaitForRows({}));
}
