// TPasswordPrompt: the non-modal dialog in which the user answers the driver's password prompt, with
// a box to keep the password in the profile once the driver accepted it. Main thread only.
#pragma once

#include <QDialog>

#include <functional>
#include <string>

class QCheckBox;
class QLabel;
class QLineEdit;

namespace mainform {

class TPasswordPrompt : public QDialog {
    Q_OBJECT
public:
    explicit TPasswordPrompt(QWidget* owner);

    // Shows the prompt text and an empty password field.
    void Prompt(const QString& text);
    // What the user confirmed last: the password, and whether it is to be saved.
    const std::string& ConfirmedPassword() const { return confirmed; }
    bool SaveConfirmed() const { return saveConfirmed; }

    // The user confirmed: the password and the prompt it answers.
    std::function<void(const std::string& password, const std::string& prompt)> OnConfirm;

private:
    QLabel* prompt;
    QLineEdit* password;
    QCheckBox* save;
    std::string confirmed;
    bool saveConfirmed = false;
};

} // namespace mainform
