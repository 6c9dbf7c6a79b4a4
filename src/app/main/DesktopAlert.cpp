// TDesktopAlert: layout, placement and buttons of the call alert window.
#include "DesktopAlert.h"

#include <QBoxLayout>
#include <QGuiApplication>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

namespace mainform {

// A frameless, always-on-top tool window that takes no focus. Together with
// WA_ShowWithoutActivating and the buttons' NoFocus policy, this keeps a ringing call from taking
// typing away from the window in use.
TDesktopAlert::TDesktopAlert(QWidget* owner)
    : QWidget(owner,
              Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus),
      header(new QLabel(this)), picture(new QLabel(this)), message(new QLabel(this)) {
    setObjectName("DesktopAlert");
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    header->setObjectName("lblHeader");
    message->setObjectName("lblMessage");
    QFont bold = header->font();
    bold.setBold(true);
    header->setFont(bold);

    auto* answer = new QPushButton(QIcon(":/icons/connect.svg"), tr("Answer"), this);
    answer->setObjectName("btAnswer");
    auto* reject = new QPushButton(QIcon(":/icons/disconnect.svg"), tr("Reject"), this);
    reject->setObjectName("btReject");
    int index = 0;
    for (QPushButton* button : {answer, reject}) {
        button->setFocusPolicy(Qt::NoFocus);
        // Each button captures its own index when connected: 0 for answer, 1 for reject. The tag
        // is copied before CloseAlert sets it to 0, so the handler still receives the call's
        // handle.
        connect(button, &QPushButton::clicked, this, [this, button = index++] {
            const uint32_t handle = tag;
            CloseAlert();
            if (OnButtonClick)
                OnButtonClick(handle, button);
        });
    }

    auto* body = new QHBoxLayout;
    body->addWidget(picture);
    body->addWidget(message, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(answer);
    buttons->addWidget(reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(header);
    layout->addLayout(body);
    layout->addLayout(buttons);
    setMinimumWidth(260);
}

void TDesktopAlert::SetHeader(const QString& text) {
    header->setText(text);
}
void TDesktopAlert::SetMessage(const QString& text) {
    message->setText(text);
}
void TDesktopAlert::SetPicture(const QIcon& icon) {
    picture->setPixmap(icon.pixmap(32, 32));
}
QString TDesktopAlert::Header() const {
    return header->text();
}
QString TDesktopAlert::Message() const {
    return message->text();
}

// adjustSize runs first so that width and height fit the current texts before the window is
// placed. The alert then sits 8 pixels in from the right and bottom of the screen's available
// area. Without a primary screen it shows wherever it already is.
void TDesktopAlert::ShowAlert() {
    adjustSize();
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        move(area.right() - width() - 8, area.bottom() - height() - 8);
    }
    show();
}

// A tag of 0 marks the alert as free for the next call.
void TDesktopAlert::CloseAlert() {
    hide();
    tag = 0;
}

} // namespace mainform
