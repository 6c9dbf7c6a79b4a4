// The profile name dialogs.
#include "ProfileNameDlg.h"

#include "ui_ProfileNameDlg.h"

#include <QLineEdit>

namespace profiles::ui {

// The constructor is protected, so only the two subclasses create the dialog, each passing its own
// title.
TProfileNameDlg::TProfileNameDlg(const QString& title, QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::ProfileNameDlg>()) {
    ui->setupUi(this);
    setWindowTitle(title);
}

TProfileNameDlg::~TProfileNameDlg() = default;

QLineEdit* TProfileNameDlg::edtProfileName() const {
    return ui->edtProfileName;
}

// The preset is selected, so typing replaces it. adjustSize runs before the move, so the dialog's
// top-left corner lands at the button's bottom-left in global coordinates. The text comes back as
// typed, untrimmed and possibly empty.
std::optional<QString> TProfileNameDlg::Ask(QWidget* button, const QString& preset) {
    ui->edtProfileName->setText(preset);
    ui->edtProfileName->selectAll();
    ui->edtProfileName->setFocus();
    adjustSize();
    move(button->mapToGlobal(QPoint(0, button->height())));
    if (exec() != QDialog::Accepted)
        return std::nullopt;
    return ui->edtProfileName->text();
}

TSaveAsDlgForm::TSaveAsDlgForm(QWidget* parent) : TProfileNameDlg(tr("Save profile as"), parent) {
    setObjectName("TSaveAsDlgForm");
}

TRenameDlgForm::TRenameDlgForm(QWidget* parent) : TProfileNameDlg(tr("Rename profile"), parent) {
    setObjectName("TRenameDlgForm");
}

} // namespace profiles::ui
