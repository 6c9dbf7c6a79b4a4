// Provider image index to picture.
#include "ProviderIcons.h"

#include "ProviderImage.h"

#include <QBitmap>
#include <QFileInfo>
#include <QImage>
#include <QPixmap>

// Resources of a static library register only when asked to, outside any namespace.
static void initProfileResources() {
    Q_INIT_RESOURCE(profilesui);
}

namespace profiles::ui {
namespace {

// The highest index the provider image rules give.
constexpr int lastImageIndex = ProviderImageLocal;

QIcon& commonPicture() {
    static QIcon picture;
    return picture;
}

} // namespace

QString ProviderIconPath(int imageIndex) {
    if (imageIndex <= ProviderImageNone || imageIndex > lastImageIndex)
        return ":/profiles/provider_none.svg";
    if (imageIndex == ProviderImageCommon)
        return ":/profiles/provider_common.svg";
    if (imageIndex == ProviderImageLocal)
        return ":/profiles/provider_local.svg";
    return ":/profiles/provider_generic.svg";
}

QIcon ProviderIcon(int imageIndex) {
    static const bool registered = (initProfileResources(), true);
    Q_UNUSED(registered);
    if (imageIndex == ProviderImageCommon && !commonPicture().isNull())
        return commonPicture();
    return QIcon(ProviderIconPath(imageIndex));
}

void SetCommonProviderPicture(const QString& path) {
    // Qt's image reader tries a missing file under every format's extension, loading every image-format
    // plugin for it: most users have no picture of their own.
    const QImage image = QFileInfo::exists(path) ? QImage(path) : QImage();
    if (image.isNull()) {
        commonPicture() = QIcon();
        return;
    }
    QPixmap picture = QPixmap::fromImage(image);
    picture.setMask(QBitmap::fromImage(image.createMaskFromColor(image.pixel(0, image.height() - 1))));
    commonPicture() = QIcon(picture);
}

} // namespace profiles::ui
