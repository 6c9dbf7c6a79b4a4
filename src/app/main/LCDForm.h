// TFormLCD: the picture of a telephone's graphic display (132 x 64, or 128 x 64 for the mouse-shaped
// model): the time, the number being dialled or the caller, a status icon and line, drawn black on
// white without smoothing and sent after each drawing as a page buffer (8-pixel bands, one byte per
// column and band). It draws only while a display is attached; no telephone this system serves has
// one yet, so the program's display stays detached. A hidden window: a drawing surface.
#pragma once

#include <QImage>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <vector>

namespace mainform {

class TFormLCD : public QWidget {
    Q_OBJECT
public:
    // The page buffer and the picture's width.
    using TTransmit = std::function<void(const std::vector<uint8_t>& pageBuffer, int width)>;

    explicit TFormLCD(QWidget* owner, bool mouseModel = false);

    // A display to draw for; empty: none (every drawing is skipped).
    void SetDisplay(TTransmit transmit) { display = std::move(transmit); }
    // A telephone that takes the number as text (and the call's state) instead of a picture.
    std::function<void(const QString& text, unsigned state)> OnNumberState;
    // Shortens "user@host" to the user when the host is the profile's gateway or realm.
    std::function<QString(const QString& address)> ShortenAddress;

    void Transmit();
    void ShowTime();
    void ShowNumber(const QString& text, unsigned state);
    void ShowIcon(const QImage& graphic);
    // icon null: the status line is cleared. Sent with the next drawing that transmits.
    void ShowStatus(const QImage& icon, const QString& text);

    const QImage& Picture() const { return Image; }
    int TextLeft() const { return textLeft; }
    // The page buffer of the picture as it is now.
    std::vector<uint8_t> PageBuffer() const;

private:
    void drawGraphic(int x, int y, int threshold, const QImage& graphic);
    static QFont crisp(int points, bool bold);

    QImage Image;
    int textLeft = 0;
    TTransmit display;
};

} // namespace mainform
