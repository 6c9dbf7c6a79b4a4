// The style whose menu-bar extension pictures are made when first used: a new menu bar reads no image
// file (so no image-format plugin is loaded), and the pictures, once drawn, are the style's own.
#include "LateStyleIcons.h"

#include <QFile>
#include <QMenuBar>
#include <QPainter>
#include <QStyleFactory>

#include <gtest/gtest.h>

#include <memory>

using mainform::TLateStyleIcons;

namespace {

// Reads the process's own memory map, which lists each shared object mapped into it; a path
// containing "/imageformats/" means Qt has loaded an image-format plugin. Returns false when the
// map cannot be opened.
bool imagePluginsLoaded() {
    QFile maps("/proc/self/maps");
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("/imageformats/");
}

// Paints the icon into a transparent 24 by 24 image so that two icons can be compared by what they
// actually draw, beyond their pixmaps.
QImage drawn(const QIcon& icon) {
    QImage image(24, 24, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    icon.paint(&painter, image.rect());
    return image;
}

} // namespace

TEST(LateStyleIcons, NewMenuBarReadsNoPictureUntilItsExtensionIsDrawn) {
    // If an image-format plugin is already mapped before the menu bar exists, the later "not
    // loaded" check would prove nothing, so the test stops here.
    ASSERT_FALSE(imagePluginsLoaded()) << "loaded before the test: it shows nothing";
    // The wrapper is handed its own Fusion instance to delegate to; QApplication takes ownership
    // of the style it is given.
    QApplication::setStyle(new TLateStyleIcons(QStyleFactory::create("Fusion")));
    {
        // The bar lives only in this block, so it is shown, processed and destroyed before the
        // plugins are checked again.
        QMenuBar bar;
        bar.addMenu("File");
        bar.show();
        QCoreApplication::processEvents();
    }
    EXPECT_FALSE(imagePluginsLoaded());
    // Asking for the extension picture and rendering a 16-pixel pixmap is what makes the picture,
    // so only now may a plugin appear.
    EXPECT_FALSE(
        QApplication::style()->standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton).pixmap(16).isNull());
    EXPECT_TRUE(imagePluginsLoaded()) << "the picture was read only now";
}

TEST(LateStyleIcons, PicturesAreTheStylesOwn) {
    // Plain Fusion as the reference, owned here; the wrapped style below gets a separate Fusion
    // instance.
    const std::unique_ptr<QStyle> fusion(QStyleFactory::create("Fusion"));
    TLateStyleIcons late(QStyleFactory::create("Fusion"));
    for (QStyle::StandardPixmap which :
         {QStyle::SP_ToolBarHorizontalExtensionButton, QStyle::SP_ToolBarVerticalExtensionButton,
          QStyle::SP_MessageBoxWarning}) {
        SCOPED_TRACE(which);
        const QIcon expected = fusion->standardIcon(which);
        const QIcon shown = late.standardIcon(which);
        EXPECT_FALSE(shown.isNull());
        // The comparisons cover the offered sizes, the size chosen for a 64 by 64 request, a
        // 16-pixel pixmap at device pixel ratio 1 and 2, the disabled mode, and painting.
        EXPECT_EQ(shown.availableSizes(), expected.availableSizes());
        EXPECT_EQ(shown.actualSize(QSize(64, 64)), expected.actualSize(QSize(64, 64)));
        EXPECT_EQ(shown.pixmap(16).toImage(), expected.pixmap(16).toImage());
        EXPECT_EQ(shown.pixmap(QSize(16, 16), 2.0).toImage(), expected.pixmap(QSize(16, 16), 2.0).toImage());
        EXPECT_EQ(shown.pixmap(16, QIcon::Disabled).toImage(),
                  expected.pixmap(16, QIcon::Disabled).toImage());
        EXPECT_EQ(drawn(shown), drawn(expected));
    }
}
