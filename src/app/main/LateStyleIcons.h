// TLateStyleIcons: the application's style, but the pictures of the menu bar's extension button (shown
// only when the menu bar does not fit) are made when first drawn. Qt's styles read them from PNG files
// through the image reader, and its first file makes it load every image-format plugin (libjpeg with
// them): about 0.3 MB resident that an idle window would otherwise carry from its start. Main thread.
#pragma once

#include <QProxyStyle>

namespace mainform {

class TLateStyleIcons : public QProxyStyle {
public:
    // Takes the style over, as QProxyStyle does.
    explicit TLateStyleIcons(QStyle* style);

    QIcon standardIcon(StandardPixmap which, const QStyleOption* option = nullptr,
                       const QWidget* widget = nullptr) const override;
};

} // namespace mainform
