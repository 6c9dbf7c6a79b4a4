// The sound settings widget.
#include "SoundSettings.h"

#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

namespace profiles::ui {
namespace {
// The meter is polled ten times a second.
constexpr int levelPeriodMs = 100;

// Reads the item's data rather than its text; the default line holds an empty string, which
// TSoundChoice treats as the system default, and renaming that line on a language change does not
// alter the choice.
QString deviceOf(const QComboBox* box) {
    return box->currentData().toString();
}
} // namespace

TSoundSettings::TSoundSettings(TSoundAccess& access, QWidget* parent)
    : QWidget(parent), access(access), lblBackend(new QLabel(this)), cbBackend(new QComboBox(this)),
      lblRecord(new QLabel(this)), RecordDevices(new QComboBox(this)), lblPlayback(new QLabel(this)),
      PlaybackDevices(new QComboBox(this)), lblRing(new QLabel(this)), RingDevices(new QComboBox(this)),
      btTestTone(new QPushButton(this)), lblLevel(new QLabel(this)), InputLevel(new QProgressBar(this)),
      lblNote(new QLabel(this)) {
    cbBackend->setObjectName("cbSoundSystem");
    RecordDevices->setObjectName("RecordDevices");
    PlaybackDevices->setObjectName("PlaybackDevices");
    RingDevices->setObjectName("RingDevices");
    btTestTone->setObjectName("btTestTone");
    InputLevel->setObjectName("InputLevel");
    lblNote->setObjectName("lblSoundNote");
    lblNote->setWordWrap(true);
    // This matches the 0..32768 range of TakeInputLevel's peak.
    InputLevel->setRange(0, 32768);
    InputLevel->setTextVisible(false);
    // Index 0 is PulseAudio and index 1 is ALSA; Choice, SetChoice and fillDevices all rely on
    // this order.
    cbBackend->addItem("PulseAudio");
    cbBackend->addItem("ALSA");
    for (QComboBox* box : {RecordDevices, PlaybackDevices, RingDevices})
        box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);

    auto* playback = new QHBoxLayout;
    playback->addWidget(PlaybackDevices, 1);
    playback->addWidget(btTestTone);
    auto* form = new QFormLayout(this);
    form->addRow(lblBackend, cbBackend);
    form->addRow(lblRecord, RecordDevices);
    form->addRow(lblLevel, InputLevel);
    form->addRow(lblPlayback, playback);
    form->addRow(lblRing, RingDevices);
    form->addRow(lblNote);
    retranslate();

    // Choice() is read before the lists are refilled, so device names chosen under the old system
    // stay selected when the new system has them too; then the meter restarts for the new system.
    connect(cbBackend, &QComboBox::currentIndexChanged, this, [this] {
        if (filling)
            return;
        TSoundChoice choice = Choice();
        fillDevices(choice);
        startLevel();
        emit ChoiceChanged();
    });
    // A new microphone needs a new meter.
    connect(RecordDevices, &QComboBox::currentIndexChanged, this, [this] {
        if (filling)
            return;
        startLevel();
        emit ChoiceChanged();
    });
    // Speaker and ring changes only report themselves; neither affects the meter.
    for (QComboBox* box : {PlaybackDevices, RingDevices})
        connect(box, &QComboBox::currentIndexChanged, this, [this] {
            if (!filling)
                emit ChoiceChanged();
        });
    connect(btTestTone, &QPushButton::clicked, this, &TSoundSettings::btTestToneClick);
    levelTimer.setInterval(levelPeriodMs);
    // Each tick shows the peak collected since the previous tick.
    connect(&levelTimer, &QTimer::timeout, this,
            [this] { InputLevel->setValue(this->access.TakeInputLevel()); });
}

// The owner's access may already be gone: the meter ends with it, not here.
TSoundSettings::~TSoundSettings() = default;

// Item 0 of each list is the default line; only its text is renamed here, while its empty data is
// kept.
void TSoundSettings::retranslate() {
    lblBackend->setText(tr("Sound system:"));
    lblRecord->setText(tr("Microphone:"));
    lblLevel->setText(tr("Microphone level:"));
    lblPlayback->setText(tr("Speaker:"));
    lblRing->setText(tr("Ring tone on:"));
    btTestTone->setText(tr("Test tone"));
    btTestTone->setToolTip(tr("Plays the ring tone once on the chosen speaker"));
    InputLevel->setToolTip(tr("Speak into the microphone: the bar moves with your voice"));
    const QString defaultLine = tr("Default device");
    for (QComboBox* box : {RecordDevices, PlaybackDevices, RingDevices})
        if (box->count() > 0)
            box->setItemText(0, defaultLine);
}

void TSoundSettings::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}

// The filling flag keeps the back-end handler from firing on this change, which would refill the
// lists from the old selection and report a user change. The lists are then filled from choice
// itself.
void TSoundSettings::SetChoice(const TSoundChoice& choice) {
    filling = true;
    cbBackend->setCurrentIndex(choice.PulseAudio ? 0 : 1);
    filling = false;
    fillDevices(choice);
    // A hidden widget gets its meter from showEvent instead.
    if (isVisible())
        startLevel();
}

TSoundChoice TSoundSettings::Choice() const {
    return {cbBackend->currentIndex() == 0, deviceOf(RecordDevices).toStdString(),
            deviceOf(PlaybackDevices).toStdString(), deviceOf(RingDevices).toStdString()};
}

void TSoundSettings::RefreshDevices() {
    fillDevices(Choice());
}

// Clearing and adding items moves each box's current index, so filling is held for the whole
// refill to keep the handlers quiet.
void TSoundSettings::fillDevices(const TSoundChoice& choice) {
    filling = true;
    const bool pulse = cbBackend->currentIndex() == 0;
    const std::pair<QComboBox*, const std::string*> lists[] = {
        {RecordDevices, &choice.Input}, {PlaybackDevices, &choice.Output}, {RingDevices, &choice.Ring}};
    for (auto [box, chosen] : lists) {
        box->clear();
        box->addItem(tr("Default device"), QString());
        // The Record box gets input devices; the other two get output devices.
        for (const std::string& name : access.DeviceNames(box == RecordDevices, pulse))
            box->addItem(QString::fromStdString(name), QString::fromStdString(name));
        // A device that is no longer listed makes findData return -1, and the max with 0 selects
        // the default line; for example, a chosen "mic2" that has gone selects row 0.
        box->setCurrentIndex(std::max(0, box->findData(QString::fromStdString(*chosen))));
    }
    filling = false;
}

// The bar is reset to 0 and enabled only while a meter runs, the note gives the reason when none
// does, and the timer runs only with a meter.
void TSoundSettings::startLevel() {
    const TSoundChoice choice = Choice();
    const bool metered = access.StartInputLevel(choice.Input, choice.PulseAudio);
    InputLevel->setValue(0);
    InputLevel->setEnabled(metered);
    if (metered)
        lblNote->clear();
    else if (choice.PulseAudio)
        lblNote->setText(tr("The microphone cannot be opened."));
    else
        lblNote->setText(tr("The microphone level can be shown for PulseAudio devices only."));
    if (metered)
        levelTimer.start();
    else
        levelTimer.stop();
}

void TSoundSettings::btTestToneClick() {
    const TSoundChoice choice = Choice();
    // A successful tone leaves the note as it was.
    if (!access.PlayTestTone(choice.Output, choice.PulseAudio))
        lblNote->setText(tr("The test tone cannot be played now (no such device, or a call is shown)."));
}

void TSoundSettings::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Showing the widget starts the meter, which hideEvent stops again.
    startLevel();
}

void TSoundSettings::hideEvent(QHideEvent* event) {
    // Nobody looks: the microphone is let go.
    levelTimer.stop();
    // The timer is stopped first, so no tick takes a level after the meter has ended.
    access.StopInputLevel();
    QWidget::hideEvent(event);
}

} // namespace profiles::ui
