// TSharedIcons: one QIcon per picture file, made at its first use. A QIcon made anew for every use
// has an icon engine of its own, and the pixmaps that engine renders go to Qt's pixmap cache under
// keys of that engine, where they stay after the icon is gone until the cache is full (10 MB): the
// call rows and status lights, refreshed with every call, grew the heap by kilobytes a call. Main
// thread only; the owner must go before the application object.
#pragma once

#include <QIcon>
#include <QString>

#include <map>

namespace mainform {

class TSharedIcons {
public:
    const QIcon& Get(const QString& path);

private:
    std::map<QString, QIcon> icons;
};

} // namespace mainform
