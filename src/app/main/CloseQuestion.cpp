// Confirmation box with a "don't ask again" check box.
#include "CloseQuestion.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QMessageBox>

namespace mainform {

bool AskWithDontAskAgain(QWidget* parent, const QString& question, bool& dontAskAgain) {
    QMessageBox box(QMessageBox::Question, QCoreApplication::applicationName(), question,
                    QMessageBox::Yes | QMessageBox::No, parent);
    box.setObjectName("CloseQuestion");
    box.setDefaultButton(QMessageBox::Yes);
    auto* check = new QCheckBox(
        QCoreApplication::translate("TMainForm", "Don't ask again", "IDS_SAVE_DONT_ASK_AGAIN"), &box);
    check->setChecked(dontAskAgain);
    box.setCheckBox(check); // the box owns the check box
    bool yes = box.exec() == QMessageBox::Yes;
    dontAskAgain = check->isChecked();
    return yes;
}

} // namespace mainform
