// Answering the window's modal question boxes from a test.
#include "MainFormFixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

void MainFormTest::AnswerNextQuestion(bool dontAskAgain, bool yes) {
    auto* poll = new QTimer(qApp); // the application owns it until it has answered
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, poll, [=] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return; // the box is not up yet
        poll->stop();
        poll->deleteLater();
        box->checkBox()->setChecked(dontAskAgain);
        box->button(yes ? QMessageBox::Yes : QMessageBox::No)->click();
    });
    poll->start();
}
