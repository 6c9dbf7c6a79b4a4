// TSharedIcons: the icons by picture file.
#include "SharedIcons.h"

namespace mainform {

const QIcon& TSharedIcons::Get(const QString& path) {
    auto it = icons.find(path);
    if (it == icons.end())
        it = icons.emplace(path, QIcon(path)).first;
    return it->second;
}

} // namespace mainform
