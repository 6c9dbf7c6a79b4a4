// TFormLCD: drawing the display's picture and turning it into the page buffer.
#include "LCDForm.h"

#include <QFontMetrics>
#include <QLocale>
#include <QPainter>
#include <QTime>

namespace mainform {
namespace {
constexpr int pictureHeight = 64;
constexpr int numberTop = 20;
constexpr int numberHeight = 32;
constexpr int statusTop = 50;
// 3780 dots per metre is 96 per inch. QPainter turns the fonts' point sizes into pixels by this
// density, so a 10-point font has the same pixel height on every system.
constexpr int dotsPerMeter = 3780; // 96 dpi: point sizes come out as on the handset maker's screens

// Grey values 0 to 127 count as black and 128 to 255 as white. Only PageBuffer reads pixels this
// way.
bool isBlack(QRgb pixel) {
    return qGray(pixel) < 128;
}
} // namespace

TFormLCD::TFormLCD(QWidget* owner, bool mouseModel)
    : QWidget(owner, Qt::Tool), Image(mouseModel ? 128 : 132, pictureHeight, QImage::Format_RGB32) {
    setObjectName("FormLCD");
    Image.setDotsPerMeterX(dotsPerMeter);
    Image.setDotsPerMeterY(dotsPerMeter);
    Image.fill(Qt::white);
}

QFont TFormLCD::crisp(int points, bool bold) {
    QFont font("Arial", points, bold ? QFont::Bold : QFont::Normal);
    // Every pixel plainly black or white: the display has no grey.
    font.setStyleStrategy(QFont::NoAntialias);
    return font;
}

std::vector<uint8_t> TFormLCD::PageBuffer() const {
    const int width = Image.width();
    // One bit per pixel: 132 x 64 / 8 = 1056 bytes, or 1024 for the mouse model.
    std::vector<uint8_t> buffer(size_t(width * Image.height() / 8));
    for (int band = 0; band < Image.height() / 8; ++band)
        for (int x = 0; x < width; ++x) {
            uint8_t byte = 0;
            for (int n = 0; n < 8; ++n)
                byte |= uint8_t(isBlack(Image.pixel(x, band * 8 + n)) << n);
            // Bands follow one another, each a run of width bytes. With width 132, column 5 of
            // band 2 goes to byte 5 + 264 = 269.
            buffer[size_t(x + width * band)] = byte;
        }
    return buffer;
}

void TFormLCD::Transmit() {
    if (display)
        display(PageBuffer(), Image.width());
}

void TFormLCD::ShowTime() {
    if (!display)
        return;
    // The time is drawn right-aligned in the top row of the picture.
    const QString text = QLocale().toString(QTime::currentTime(), QLocale::LongFormat);
    QPainter painter(&Image);
    painter.setFont(crisp(10, false));
    painter.setPen(Qt::black);
    const QFontMetrics metrics(painter.font());
    const int width = metrics.horizontalAdvance(text);
    // Only the strip the new text covers is whitened before drawing.
    painter.fillRect(QRect(Image.width() - width, 0, width, metrics.height()), Qt::white);
    // drawText takes the baseline, so an ascent's offset puts the glyphs' tops at row 0.
    painter.drawText(Image.width() - width, metrics.ascent(), text);
    painter.end();
    Transmit();
}

void TFormLCD::ShowNumber(const QString& text, unsigned state) {
    if (display) {
        const QString shown = ShortenAddress ? ShortenAddress(text) : text;
        // One size is shared by both searches. The width search shrinks it from 32 points until
        // the text fits right of textLeft. The height search can then only shrink it further,
        // until a line fits the 32 number rows. Both stop below 8 points even when the text still
        // does not fit.
        int points = 32;
        const auto fits = [&](auto measure) {
            while (points >= 8 && !measure(QFontMetrics(crisp(points, true))))
                --points;
        };
        fits([&](const QFontMetrics& m) { return m.horizontalAdvance(shown) <= Image.width() - textLeft; });
        fits([&](const QFontMetrics& m) { return m.height() <= numberHeight; });
        QPainter painter(&Image);
        // The number band is whitened right of textLeft only, which leaves the icon drawn at the
        // left edge in place.
        painter.fillRect(QRect(textLeft, numberTop, Image.width() - textLeft, numberHeight), Qt::white);
        painter.setFont(crisp(points, true));
        painter.setPen(Qt::black);
        painter.drawText(textLeft, numberTop + QFontMetrics(painter.font()).ascent(), shown);
        painter.end();
        Transmit();
    }
    // This runs even without a display. When the text has no '\r', indexOf gives -1 and left(-1)
    // passes the whole text.
    if (OnNumberState)
        OnNumberState(text.left(text.indexOf('\r')), state);
}

void TFormLCD::drawGraphic(int x, int y, int threshold, const QImage& graphic) {
    // Only a graphic drawn at the top decides where the number starts. One up to 16 pixels wide
    // leaves it at column 0, and a wider one moves it to column 32.
    if (y == 0)
        textLeft = graphic.width() <= 16 ? 0 : 32;
    const QImage source = graphic.convertToFormat(QImage::Format_RGB32);
    for (int row = 0; row < source.height(); ++row)
        for (int column = 0; column < source.width(); ++column) {
            const QRgb pixel = source.pixel(column, row);
            // Parts of the graphic outside the picture are dropped.
            if (Image.valid(x + column, y + row))
                Image.setPixel(x + column, y + row,
                               qRed(pixel) + qGreen(pixel) + qBlue(pixel) < threshold ? qRgb(0, 0, 0)
                                                                                      : qRgb(255, 255, 255));
        }
}

void TFormLCD::ShowIcon(const QImage& graphic) {
    if (!display)
        return;
    drawGraphic(0, 0, 200, graphic);
    Transmit();
}

void TFormLCD::ShowStatus(const QImage& icon, const QString& text) {
    if (!display)
        return;
    if (icon.isNull()) {
        QPainter(&Image).fillRect(QRect(0, statusTop, Image.width(), 16), Qt::white);
        return;
    }
    drawGraphic(0, statusTop, 250, icon);
    QPainter painter(&Image);
    painter.setFont(crisp(10, false));
    painter.setPen(Qt::black);
    // The text starts at column 20, right of the status icon.
    painter.drawText(20, statusTop + QFontMetrics(painter.font()).ascent(), text);
}

} // namespace mainform
