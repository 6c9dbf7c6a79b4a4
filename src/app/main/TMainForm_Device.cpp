// TMainForm: opening the device through the phone (and showing the profile the driver read),
// close-all, and standby/resume.
#include "TMainForm.h"

#include "Phone.h"
#include "PowerWatch.h"
#include "ProfileFile.h"
#include "ui_TMainForm.h"

#include <QComboBox>

namespace mainform {

void TMainForm::OpenDevice() {
    if (Phone->OpenDevice())
        SelectProfileOfProfileFile();
}

void TMainForm::SelectProfileOfProfileFile() {
    // The driver has just read the same selection; the box shows which profile that was.
    profiles::TProfileFile file(startup.ProfileFilePath());
    QString name = QString::fromStdString(file.RepairSelectedProfileName());
    if (int index = cbProfiles->findText(name); index >= 0)
        cbProfiles->setCurrentIndex(index);
}

void TMainForm::CloseAll() {
    Phone->CloseAll();
}

void TMainForm::StartPowerWatch() {
    powerWatch = std::make_unique<PowerWatch>(QString::fromStdString(startup.SleepBusAddress));
    connect(powerWatch.get(), &PowerWatch::Suspending, this, [this] { CloseAll(); });
    connect(powerWatch.get(), &PowerWatch::Resumed, this, [this] { OpenDevice(); });
}

} // namespace mainform
