// TSoundSettings: the sound devices as a user chooses them: the sound system (PulseAudio or ALSA), the
// microphone, the speaker and the ring tone's device, with a test tone on the chosen speaker and the
// live level of the chosen microphone. The wizard's sound page and the main window's Sound page are
// this widget; each owner decides when a choice takes effect. Main thread only.
#pragma once

#include <QTimer>
#include <QWidget>

#include <string>
#include <vector>

class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;

namespace profiles::ui {

// A device name of "" stands for the system's default device.
struct TSoundChoice {
    bool PulseAudio = true;
    std::string Input;
    std::string Output;
    std::string Ring;
    bool operator==(const TSoundChoice&) const = default;
};

// What the widget needs of the program's sound devices.
class TSoundAccess {
public:
    virtual ~TSoundAccess() = default;
    virtual std::vector<std::string> DeviceNames(bool input, bool pulseAudio) = 0;
    virtual bool PlayTestTone(const std::string& output, bool pulseAudio) = 0;
    // A meter of its own on an input; false when the device or back-end offers none.
    virtual bool StartInputLevel(const std::string& input, bool pulseAudio) = 0;
    virtual void StopInputLevel() = 0;
    virtual int TakeInputLevel() = 0; // the peak since the last call, 0..32768
};

class TSoundSettings : public QWidget {
    Q_OBJECT
public:
    explicit TSoundSettings(TSoundAccess& access, QWidget* parent = nullptr);
    ~TSoundSettings() override;

    // Lists the devices of the choice's sound system and selects its devices (a device no longer
    // there: the default line).
    void SetChoice(const TSoundChoice& choice);
    TSoundChoice Choice() const;
    // The device lists again (devices came or went), keeping what is chosen.
    void RefreshDevices();

signals:
    // The user changed a choice.
    void ChoiceChanged();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void retranslate();
    void fillDevices(const TSoundChoice& choice);
    void startLevel();
    void btTestToneClick();

    TSoundAccess& access;
    QLabel* lblBackend;
    QComboBox* cbBackend;
    QLabel* lblRecord;
    QComboBox* RecordDevices;
    QLabel* lblPlayback;
    QComboBox* PlaybackDevices;
    QLabel* lblRing;
    QComboBox* RingDevices;
    QPushButton* btTestTone;
    QLabel* lblLevel;
    QProgressBar* InputLevel;
    QLabel* lblNote;
    QTimer levelTimer;
    bool filling = false; // the lists are being filled: no user change
};

} // namespace profiles::ui
