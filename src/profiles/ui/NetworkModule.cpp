// Opening the network module beside the program.
#include "NetworkModule.h"

#include "ProgramPath.h"

#include <QLibrary>
#include <QtDebug>

namespace profiles::ui {

INetworkModule* NetworkModule() {
    // The function-local static runs this lambda only on the first call. A failure stores null, so
    // later calls return null without loading or logging again.
    static INetworkModule* const module = []() -> INetworkModule* {
        QLibrary library(QString::fromStdString(platform::ProgramFolder() + "libcallwright_network.so"));
        using TEntry = INetworkModule* (*)();
        const auto entry = reinterpret_cast<TEntry>(library.resolve("callwright_NetworkModule"));
        if (!entry) {
            qWarning().noquote() << "No sign-up hand-back or picture stream:" << library.errorString();
            return nullptr;
        }
        return entry();
    }();
    return module;
}

} // namespace profiles::ui
