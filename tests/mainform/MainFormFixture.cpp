// Answering the window's modal question boxes from a test, and closing its wizard.
#include "MainFormFixture.h"

#include "WizardForm.h"

#include <QApplication>
#include <QCheckBox>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

void MainFormTest::AnswerQuestions(std::vector<TAnswer> answers) {
    auto* poll = new QTimer(qApp); // the application owns it until it has answered
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, poll, [=, next = std::size_t{0}]() mutable {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || box->property("answered").toBool())
            return; // the next box is not up yet
        box->setProperty("answered", true);
        box->checkBox()->setChecked(answers[next].DontAskAgain);
        box->button(answers[next].Yes ? QMessageBox::Yes : QMessageBox::No)->click();
        if (++next == answers.size()) {
            poll->stop();
            poll->deleteLater();
        }
    });
    poll->start();
}

WizardDismisser::WizardDismisser() {
    qApp->installEventFilter(this);
}

bool WizardDismisser::eventFilter(QObject* watched, QEvent* event) {
    if (Enabled && event->type() == QEvent::Show)
        if (auto* wizard = qobject_cast<profiles::ui::TWizardForm*>(watched))
            QMetaObject::invokeMethod(wizard, &QDialog::reject, Qt::QueuedConnection);
    return false;
}
