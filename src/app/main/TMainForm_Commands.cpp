// TMainForm: the user's call commands: connect (answer or dial) and hang up.
#include "TMainForm.h"

#include "AudioPump.h"
#include "CallList.h"
#include "CallRows.h"
#include "ProfileFile.h"
#include "TFCapi20.h"
#include "TextUtil.h"
#include "ui_TMainForm.h"

#include <QComboBox>

namespace mainform {

void TMainForm::btConnectClick() {
    const QString typed = ui->cbNumber->currentText().section(" | ", 0, 0).trimmed();
    emit ConnectCommand(typed);
    if (!CallList)
        return;
    if (calls::TCallRef current = CallList->ActiveCall(); current && current->State() == calls::Offered) {
        AcceptCall(current->Handle(), current->MessageNumber(), {});
        return;
    }
    if (!typed.isEmpty() || callRows->Count() == 0)
        CallList->DialCall(typed.toStdString(), OwnNumber());
    ui->cbNumber->setEditText({});
}

std::string TMainForm::OwnNumber() const {
    const profiles::TProfile profile =
        profiles::ReadSelectedProfile(startup.ProfileFilePath()).value_or(profiles::TProfile{});
    if (!platform::Trim(profile.PhoneNumber).empty())
        return profile.PhoneNumber;
    if (!platform::Trim(profile.UserName).empty())
        return profile.UserName;
    return startup.BaseName;
}

} // namespace mainform
