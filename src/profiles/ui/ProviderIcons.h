// The pictures of the provider images shown in both profile boxes, by the image index of a profile.
// Main thread only (QIcon).
#pragma once

#include <QIcon>
#include <QString>

namespace profiles::ui {

// The resource path of the picture drawn for an image index: the no-provider picture for 0 and for
// indexes out of range, our own pictures for the common-provider and local-network indexes, and a
// generic provider picture for every named provider.
QString ProviderIconPath(int imageIndex);
QIcon ProviderIcon(int imageIndex);
// A picture of the user's own ("icon.jpg" in the data folder) for the common-provider index; its
// bottom-left pixel's colour is see-through. A file that is missing or no picture leaves ours.
void SetCommonProviderPicture(const QString& path);

} // namespace profiles::ui
