// TDesktopAlert: the small frameless window that announces a ringing call without taking the focus:
// header, picture, caller text, and an answer and a reject button. Main thread only.
#pragma once

#include <QWidget>

#include <cstdint>
#include <functional>

class QLabel;
class QPushButton;

namespace mainform {

class TDesktopAlert : public QWidget {
    Q_OBJECT
public:
    explicit TDesktopAlert(QWidget* owner);

    // The call the alert (and its buttons) belongs to; 0 while it is free.
    uint32_t Tag() const { return tag; }
    void SetTag(uint32_t handle) { tag = handle; }
    void SetHeader(const QString& text);
    void SetMessage(const QString& text);
    void SetPicture(const QIcon& icon);
    QString Header() const;
    QString Message() const;
    // Shows the alert near the bottom right corner of the screen, without activating it.
    void ShowAlert();
    // Hides it and frees it for the next call.
    void CloseAlert();

    // Button 0 answers, button 1 rejects; raised with the alert's tag before it closes itself.
    std::function<void(uint32_t tag, int button)> OnButtonClick;

private:
    QLabel* header;
    QLabel* picture;
    QLabel* message;
    uint32_t tag = 0;
};

} // namespace mainform
