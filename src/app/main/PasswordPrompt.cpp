// TPasswordPrompt: layout of the password dialog and the hand-over of the confirmed password.
#include "PasswordPrompt.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>

namespace mainform {

TPasswordPrompt::TPasswordPrompt(QWidget* owner)
    : QDialog(owner), prompt(new QLabel(this)), password(new QLineEdit(this)),
      save(new QCheckBox(tr("Save the password in the profile"), this)) {
    setObjectName("PasswordPrompt");
    setWindowTitle(tr("Password"));
    // Non-modal, so the main window keeps working while the driver waits for the answer.
    setModal(false);
    prompt->setObjectName("lblPrompt");
    password->setObjectName("edtPromptPassword");
    password->setEchoMode(QLineEdit::Password);
    save->setObjectName("cbSavePassword");
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(prompt);
    layout->addWidget(password);
    layout->addWidget(save);
    layout->addWidget(buttons);
    // Both values are stored before OnConfirm runs, so the callback can already read
    // ConfirmedPassword and SaveConfirmed.
    connect(this, &QDialog::accepted, this, [this] {
        confirmed = password->text().toStdString();
        saveConfirmed = save->isChecked();
        if (OnConfirm)
            OnConfirm(confirmed, prompt->text().toStdString());
    });
}

void TPasswordPrompt::Prompt(const QString& text) {
    prompt->setText(text);
    // Only the password is cleared; the save box keeps its last state.
    password->clear();
    show();
    // raise brings a dialog that is already shown to the front again.
    raise();
}

} // namespace mainform
