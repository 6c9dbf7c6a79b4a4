// TPortalShortcuts: global shortcuts on a Wayland desktop through the desktop portal's
// GlobalShortcuts interface: a session, the shortcuts bound to it (the desktop may ask the user), and
// their activations. Main thread.
#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QObject>
#include <QVariantMap>

#include <functional>
#include <vector>

namespace mainform {

struct TPortalShortcut {
    QString Id;
    QString Description;
    QString PreferredTrigger; // as the desktop portal writes key combinations, e.g. "ALT+Page_Up"
};

class TPortalShortcuts : public QObject {
    Q_OBJECT
public:
    explicit TPortalShortcuts(QDBusConnection bus, QObject* parent = nullptr);
    ~TPortalShortcuts() override; // the session is closed

    // The desktop's portal has global shortcuts.
    static bool Offered(QDBusConnection bus);
    // Opens a session and binds the shortcuts; done gets why that failed, or an empty text.
    void Bind(std::vector<TPortalShortcut> shortcuts, std::function<void(const QString& failure)> done);

    std::function<void(const QString& id)> OnActivated;

private slots:
    void sessionResponse(uint response, const QVariantMap& results);
    void bindResponse(uint response, const QVariantMap& results);
    void activated(const QDBusMessage& signal);

private:
    // Calls a portal method whose answer comes as a Response signal on a request object.
    void request(const QString& method, const QVariantList& arguments, const QString& token,
                 const char* slot);
    void finish(const QString& failure);

    QDBusConnection bus;
    QString session;
    std::vector<TPortalShortcut> pending;
    std::function<void(const QString&)> done;
};

} // namespace mainform
