// The style's icons made at their first use.
#include "LateStyleIcons.h"

#include <QIconEngine>
#include <QPainter>
#include <QPointer>

namespace mainform {
namespace {

// Stands for the style's icon until it is first drawn or measured, then hands everything to it.
class TLateStyleIcon final : public QIconEngine {
public:
    // Only the pointers and the icon's kind are kept here, so creating the engine asks the style
    // for nothing.
    TLateStyleIcon(const QStyle* style, QStyle::StandardPixmap which, const QWidget* widget)
        : style(style), which(which), widget(widget) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
        // Every override goes through icon(), so whichever call comes first builds the real icon.
        icon().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return icon().actualSize(size, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return icon().pixmap(size, mode, state);
    }
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override {
        return icon().pixmap(size, scale, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
        return icon().availableSizes(mode, state);
    }
    bool isNull() override { return icon().isNull(); }
    // A copy keeps made and real, so cloning an icon that was already built does not build it
    // again.
    QIconEngine* clone() const override { return new TLateStyleIcon(*this); }

private:
    const QIcon& icon() {
        // made is set even when the style is gone; real then stays a null icon, and isNull reports
        // true.
        if (!made && style) {
            made = true;
            real = style->standardIcon(which, nullptr, widget);
        }
        return real;
    }

    QPointer<const QStyle> style;
    QStyle::StandardPixmap which;
    QPointer<const QWidget> widget;
    bool made = false;
    QIcon real;
};

} // namespace

TLateStyleIcons::TLateStyleIcons(QStyle* style) : QProxyStyle(style) {}

QIcon TLateStyleIcons::standardIcon(StandardPixmap which, const QStyleOption* option,
                                    const QWidget* widget) const {
    // Only the two extension buttons are deferred, and only without a style option. Every other
    // icon comes from the proxied style at once.
    if (option == nullptr &&
        (which == SP_ToolBarHorizontalExtensionButton || which == SP_ToolBarVerticalExtensionButton))
        return QIcon(new TLateStyleIcon(baseStyle(), which, widget));
    return QProxyStyle::standardIcon(which, option, widget);
}

} // namespace mainform
