// The dialogs that ask for a profile name: TSaveAsDlgForm (save as) and TRenameDlgForm (rename), both
// shown below the button that opened them with the current profile name preset. Main thread only.
#pragma once

#include <QDialog>

#include <memory>
#include <optional>

class QLineEdit;

namespace Ui {
class ProfileNameDlg;
}

namespace profiles::ui {

class TProfileNameDlg : public QDialog {
    Q_OBJECT
public:
    ~TProfileNameDlg() override;

    QLineEdit* edtProfileName() const;

    // Shows the dialog modally below button with preset in the name field; the entered name on OK.
    std::optional<QString> Ask(QWidget* button, const QString& preset);

protected:
    TProfileNameDlg(const QString& title, QWidget* parent);

private:
    std::unique_ptr<Ui::ProfileNameDlg> ui;
};

class TSaveAsDlgForm : public TProfileNameDlg {
    Q_OBJECT
public:
    explicit TSaveAsDlgForm(QWidget* parent);
};

class TRenameDlgForm : public TProfileNameDlg {
    Q_OBJECT
public:
    explicit TRenameDlgForm(QWidget* parent);
};

} // namespace profiles::ui
