// The ring tone of an incoming call on the test sound server: heard on the default speaker until the
// answered call's own speaker opens; a second call during the first gets the call-waiting tone. And
// the Sound page's choices, test tone and microphone level on the same server.
#include "CallEventsFixture.h"

#include "PulseTestServer.h"
#include "SoundSettings.h"
#include "Tone.h"

#include <QComboBox>
#include <QFile>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>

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

// The Sound page on the test sound server: a speaker chosen there is the speech and test-tone device at
// once, the test tone is heard on it, and the chosen microphone's level moves the bar.
TEST_F(RingTest, SoundPageChoosesDevicesPlaysTheTestToneAndShowsTheMicrophoneLevel) {
    ASSERT_TRUE(QFile::copy(QString::fromStdString(platform::ProgramFolder()) + "RingIn.wav",
                            QString::fromStdString(folder("resources")) + "RingIn.wav"));
    Recorder headset("cw_headset.monitor", 8000);
    ASSERT_TRUE(headset.IsOpen());
    StartOpened();
    auto* pages = Child<QTabWidget>(form.get(), "Pages");
    pages->setCurrentWidget(Child<QWidget>(form.get(), "TabConfig"));
    Child<QTabWidget>(form.get(), "PageConfig")->setCurrentWidget(Child<QWidget>(form.get(), "TabSound"));
    auto* page = Child<profiles::ui::TSoundSettings>(form.get(), "SoundSettings");
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->isVisible(); }));

    auto choose = [&](const char* list, const QString& device) {
        auto* box = Child<QComboBox>(page, list);
        const int index = box->findText(device);
        EXPECT_GE(index, 1) << list;
        box->setCurrentIndex(index);
    };
    choose("PlaybackDevices", "CW-Headset");
    choose("RingDevices", "CW-Headset");
    choose("RecordDevices", "CW-Microphone");
    EXPECT_EQ(form->MainSettings().WaveOut, "CW-Headset");
    EXPECT_EQ(form->MainSettings().RingDevice, "CW-Headset");
    EXPECT_EQ(form->MainSettings().WaveIn, "CW-Microphone");

    const size_t from = headset.Samples().size();
    Child<QPushButton>(page, "btTestTone")->click();
    EXPECT_TRUE(QTest::qWaitFor([&] { return TonesHeard(headset, from, {425, 480}) > 0.8; }, 10000));
    auto* level = Child<QProgressBar>(page, "InputLevel");
    EXPECT_TRUE(QTest::qWaitFor([&] { return level->value() > 1000; }, 10000)) << level->value();

    // Back to the defaults: the settings say so, and the lists keep their first line.
    Child<QComboBox>(page, "PlaybackDevices")->setCurrentIndex(0);
    EXPECT_EQ(form->MainSettings().WaveOut, "");
}
