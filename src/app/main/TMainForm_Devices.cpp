// TMainForm: the sound devices in the user's hands: the device menus of the microphone and speaker
// buttons (right click), their volume bars, opening and closing them by hand (Ctrl+click opens the
// desktop's sound settings instead), the sampling menu, and what the phone says about the devices.
#include "TMainForm.h"

#include "AudioPump.h"
#include "EventHook.h"
#include "Phone.h"
#include "SoundSettings.h"
#include "ui_TMainForm.h"

#include <QActionGroup>
#include <QMenu>
#include <QMouseEvent>
#include <QProcess>
#include <QProgressBar>
#include <QSlider>
#include <QStandardPaths>

namespace mainform {
namespace {
constexpr const char* soundSettingsProgram = "pavucontrol";
// Its tabs of the input and of the output devices.
constexpr const char* soundSettingsTab[] = {"--tab=3", "--tab=4"};
} // namespace

QToolButton* TMainForm::deviceButton(int which) const {
    return which == calls::AudioInput ? ui->btMicro : ui->btSpeaker;
}

std::string& TMainForm::storedDeviceName(int which) {
    return which == calls::AudioInput ? Settings.WaveIn : Settings.WaveOut;
}

void TMainForm::BuildDeviceControls() {
    for (const int which : {calls::AudioOutput, calls::AudioInput}) {
        QToolButton* button = deviceButton(which);
        auto* bar = new QSlider(Qt::Vertical, this); // top is loudest
        bar->setObjectName(which == calls::AudioInput ? "VolumeInTrackBar" : "VolumeOutTrackBar");
        bar->setRange(0, 0xFFFF);
        bar->setFixedHeight(button->sizeHint().height());
        bar->setToolTip(which == calls::AudioInput ? tr("Microphone volume") : tr("Speaker volume"));
        ui->layoutToolbar->insertWidget(ui->layoutToolbar->indexOf(button) + 1, bar);
        volumeBars[which] = bar;
        connect(bar, &QSlider::valueChanged, this, [this, which](int value) {
            if (!showingVolume)
                Phone->SetVolume(calls::TAudioDirection(which), uint16_t(value));
        });

        // The level the device carries, next to its volume: a peak meter that falls back over time.
        auto* meter = new QProgressBar(this);
        meter->setObjectName(which == calls::AudioInput ? "LevelIn" : "LevelOut");
        meter->setOrientation(Qt::Vertical);
        meter->setRange(0, 32768);
        meter->setTextVisible(false);
        meter->setFixedSize(6, button->sizeHint().height());
        ui->layoutToolbar->insertWidget(ui->layoutToolbar->indexOf(bar) + 1, meter);
        levelMeters[which] = meter;

        auto* menu = new QMenu(this);
        menu->setObjectName(which == calls::AudioInput ? "PopupWaveIn" : "PopupWaveOut");
        deviceMenus[which] = menu;
        connect(menu, &QMenu::aboutToShow, this, [this, which] { FillDeviceMenu(which); });
        button->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(button, &QWidget::customContextMenuRequested, this,
                [menu, button](const QPoint& at) { menu->popup(button->mapToGlobal(at)); });
        TEventHook::Install(button, [this, which](QEvent* event) {
            if (event->type() == QEvent::MouseButtonPress) {
                const auto* press = static_cast<QMouseEvent*>(event);
                openMixerOnClick[which] =
                    press->button() == Qt::LeftButton && press->modifiers().testFlag(Qt::ControlModifier);
            }
            return false;
        });
        connect(button, &QToolButton::clicked, this, [this, which] { DeviceButtonClick(which); });
    }
    levelTimer.setInterval(levelPeriodMs);
    connect(&levelTimer, &QTimer::timeout, this, &TMainForm::ShowLevels);
    auto* rates = sampleRateItems().front()->actionGroup();
    connect(rates, &QActionGroup::triggered, this, &TMainForm::mnuSamplingClick);
}

void TMainForm::ShowLevels() {
    calls::TAudioPump* pump = Phone ? Phone->AudioPump() : nullptr;
    if (!pump)
        return;
    pump->ShowLevels = true;
    levelMeters[calls::AudioInput]->setValue(pump->InputLevel());
    levelMeters[calls::AudioOutput]->setValue(pump->OutputLevel());
}

void TMainForm::FillDeviceMenu(int which) {
    QMenu* menu = deviceMenus[which];
    menu->clear();
    const QString stored = QString::fromStdString(storedDeviceName(which));
    const QString defaultName = tr("Default");
    QAction* fallback = menu->addAction(defaultName);
    fallback->setCheckable(true);
    fallback->setChecked(stored.isEmpty() || stored == "Default");
    for (const std::string& name : Phone->DeviceNames(calls::TAudioDirection(which))) {
        QAction* item = menu->addAction(QString::fromStdString(name));
        item->setCheckable(true);
        item->setChecked(item->text() == stored);
    }
    for (QAction* item : menu->actions())
        connect(item, &QAction::triggered, this, [this, which, item, fallback] {
            SelectSoundDevice(which, item == fallback ? QString() : item->text());
        });
}

void TMainForm::SelectSoundDevice(int which, QString name) {
    name.remove('&'); // menu accelerators are not part of the name
    storedDeviceName(which) = name.toStdString();
    Phone->ReselectDevice(calls::TAudioDirection(which));
}

void TMainForm::DeviceButtonClick(int which) {
    QToolButton* button = deviceButton(which);
    if (openMixerOnClick[which]) {
        openMixerOnClick[which] = false;
        const QString program = QStandardPaths::findExecutable(soundSettingsProgram);
        if (program.isEmpty() || !QProcess::startDetached(program, {soundSettingsTab[which]}))
            SetStatusText(tr("No sound settings program found (install %1)").arg(soundSettingsProgram));
        button->setChecked(Phone->DeviceOpen(calls::TAudioDirection(which)));
        return;
    }
    Phone->ToggleDevice(calls::TAudioDirection(which));
    // The picture follows the opened and closed notices.
    button->setChecked(Phone->DeviceOpen(calls::TAudioDirection(which)));
}

void TMainForm::VolumeChanged(int which, uint16_t volume) {
    showingVolume = true;
    volumeBars[which]->setValue(volume);
    showingVolume = false;
}

void TMainForm::SoundDevicesChanged() {
    UpdateSamplingMenu();
    // Devices came or went: the Sound page lists what is there now.
    if (soundPage)
        soundPage->RefreshDevices();
}

void TMainForm::SoundDeviceStateChanged(int which, bool open) {
    deviceButton(which)->setChecked(open);
    if (open)
        ReportSpeechDevices();
    // The meters move only while a device is open: an idle window does not wake up for them.
    const bool anyOpen = Phone->DeviceOpen(calls::AudioInput) || Phone->DeviceOpen(calls::AudioOutput);
    if (anyOpen && !levelTimer.isActive())
        levelTimer.start();
    if (!open)
        levelMeters[which]->setValue(0);
    if (!anyOpen)
        levelTimer.stop();
}

int TMainForm::rateOfItem(const QAction* item) const {
    const auto items = sampleRateItems();
    const auto at = std::find(items.begin(), items.end(), item);
    return at == items.end() ? 0 : app::SampleRates[std::size_t(at - items.begin())];
}

void TMainForm::UpdateSamplingMenu() {
    // The rate the devices mix at is shown in bold: choosing it spares a conversion.
    const int mixRate = Phone->DevicesMixRate();
    for (QAction* item : sampleRateItems()) {
        QFont font = item->font();
        font.setBold(rateOfItem(item) == mixRate);
        item->setFont(font);
    }
}

void TMainForm::mnuSamplingClick(QAction* item) {
    Settings.SampleRate = rateOfItem(item);
    item->setChecked(true);
    Phone->RequestSampleRate(Settings.SampleRate);
}

} // namespace mainform
