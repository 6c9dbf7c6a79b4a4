// TPortalShortcuts over org.freedesktop.portal.GlobalShortcuts.
#include "PortalShortcuts.h"

#include <QDBusArgument>
#include <QDBusInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>
#include <QRandomGenerator>

namespace mainform {
namespace {
const QString portalService = "org.freedesktop.portal.Desktop";
const QString portalPath = "/org/freedesktop/portal/desktop";
const QString shortcutsInterface = "org.freedesktop.portal.GlobalShortcuts";
const QString requestInterface = "org.freedesktop.portal.Request";

// Marshalled as a structure of a string and a variant map, the entry type of BindShortcuts'
// shortcut list.
struct TShortcutEntry {
    QString id;
    QVariantMap properties;
};

QDBusArgument& operator<<(QDBusArgument& argument, const TShortcutEntry& entry) {
    argument.beginStructure();
    argument << entry.id << entry.properties;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, TShortcutEntry& entry) {
    argument.beginStructure();
    argument >> entry.id >> entry.properties;
    argument.endStructure();
    return argument;
}

// A random 32-bit number makes each request's object path, and the session's, distinct from
// earlier ones.
QString newToken() {
    return "callwright" + QString::number(QRandomGenerator::global()->generate());
}
} // namespace
} // namespace mainform

Q_DECLARE_METATYPE(mainform::TShortcutEntry)

namespace mainform {

TPortalShortcuts::TPortalShortcuts(QDBusConnection connection, QObject* parent)
    : QObject(parent), bus(connection) {
    // Both types must be registered before they can travel in a QVariant as a call's argument.
    qDBusRegisterMetaType<TShortcutEntry>();
    qDBusRegisterMetaType<QList<TShortcutEntry>>();
    // Activated is subscribed for every session at once; activated() keeps only this object's
    // session.
    bus.connect(portalService, portalPath, shortcutsInterface, "Activated", this,
                SLOT(activated(QDBusMessage)));
}

TPortalShortcuts::~TPortalShortcuts() {
    // Close is sent without waiting for a reply, so destruction does not block.
    if (!session.isEmpty())
        bus.send(QDBusMessage::createMethodCall(portalService, session, "org.freedesktop.portal.Session",
                                                "Close"));
}

bool TPortalShortcuts::Offered(QDBusConnection bus) {
    QDBusMessage get =
        QDBusMessage::createMethodCall(portalService, portalPath, "org.freedesktop.DBus.Properties", "Get");
    // Reading the interface's "version" property succeeds only when the portal implements the
    // interface; an error reply gives false.
    get << shortcutsInterface << QString("version");
    // Asked once when the hot keys are set up or their dialog opens; the window keeps painting meanwhile.
    return bus.isConnected() && bus.call(get, QDBus::BlockWithGui).type() == QDBusMessage::ReplyMessage;
}

void TPortalShortcuts::request(const QString& method, const QVariantList& arguments, const QString& token,
                               const char* slot) {
    // The request object's path is known before the call, so its answer cannot be missed.
    const QString sender = bus.baseService().mid(1).replace('.', '_');
    const QString path = portalPath + "/request/" + sender + "/" + token;
    // The Response signal is subscribed before the call is sent, so a fast answer arrives at a
    // connected slot.
    bus.connect(portalService, path, requestInterface, "Response", this, slot);
    QDBusMessage call = QDBusMessage::createMethodCall(portalService, portalPath, shortcutsInterface, method);
    call.setArguments(arguments);
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, path, slot] {
        watcher->deleteLater();
        if (!watcher->isError())
            return; // the answer follows as the request's Response
        // On a failed call no Response will come, so the subscription is dropped before failure is
        // reported.
        bus.disconnect(portalService, path, requestInterface, "Response", this, slot);
        finish(tr("The desktop refused the global shortcuts: %1").arg(watcher->error().message()));
    });
}

void TPortalShortcuts::Bind(std::vector<TPortalShortcut> shortcuts,
                            std::function<void(const QString&)> whenDone) {
    // The shortcuts wait here until the session exists.
    pending = std::move(shortcuts);
    done = std::move(whenDone);
    const QString token = newToken();
    // Two tokens: handle_token names this request's object, and session_handle_token names the
    // session to be created.
    request("CreateSession", {QVariantMap{{"handle_token", token}, {"session_handle_token", newToken()}}},
            token, SLOT(sessionResponse(uint, QVariantMap)));
}

void TPortalShortcuts::sessionResponse(uint response, const QVariantMap& results) {
    // Any nonzero response (the user cancelled, or the portal ended the request) ends the binding
    // with a failure.
    if (response != 0) {
        finish(tr("The desktop did not open a session for the global shortcuts."));
        return;
    }
    // An object path in newer portals, a string in older ones.
    const QVariant handle = results.value("session_handle");
    session = handle.userType() == qMetaTypeId<QDBusObjectPath>() ? handle.value<QDBusObjectPath>().path()
                                                                  : handle.toString();
    // Each shortcut becomes its id with a property map of description and preferred_trigger.
    QList<TShortcutEntry> entries;
    for (const TPortalShortcut& shortcut : pending)
        entries.append(
            {shortcut.Id,
             {{"description", shortcut.Description}, {"preferred_trigger", shortcut.PreferredTrigger}}});
    const QString token = newToken();
    // The arguments are the session handle, the shortcut list, an empty parent window and the
    // options holding the request's token.
    request("BindShortcuts",
            {QVariant::fromValue(QDBusObjectPath(session)), QVariant::fromValue(entries), QString(),
             QVariantMap{{"handle_token", token}}},
            token, SLOT(bindResponse(uint, QVariantMap)));
}

void TPortalShortcuts::bindResponse(uint response, const QVariantMap&) {
    finish(response == 0 ? QString() : tr("The global shortcuts were not confirmed on the desktop."));
}

// done is cleared after its call, so a later response or error cannot report a second time.
void TPortalShortcuts::finish(const QString& failure) {
    if (done)
        done(failure);
    done = nullptr;
}

void TPortalShortcuts::activated(const QDBusMessage& signal) {
    // (session handle, shortcut id, time stamp, options)
    const QVariantList args = signal.arguments();
    // Activations of other sessions are ignored; the second argument is the shortcut's id.
    if (args.size() >= 2 && args[0].value<QDBusObjectPath>().path() == session && OnActivated)
        OnActivated(args[1].toString());
}

} // namespace mainform
