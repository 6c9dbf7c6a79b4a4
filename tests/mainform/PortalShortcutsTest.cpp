// Global shortcuts on a Wayland desktop: the window binds its two shortcuts through the desktop
// portal's GlobalShortcuts interface and acts on their activations. The portal is a stand-in on a
// private bus (a portal back-end needs a whole desktop); without one the dialog says that the desktop
// offers no global hot keys.
#include "CallEventsFixture.h"

#include "HotkeyDlg.h"
#include "PrivateBus.h"

#include <QCheckBox>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QLabel>

namespace {

const QString portalPath = "/org/freedesktop/portal/desktop";
const QString shortcutsInterface = "org.freedesktop.portal.GlobalShortcuts";

// The portal's side: sessions and bindings answered at once (as a desktop whose user confirms), the
// bound shortcuts kept for the test, activations sent on request.
class TPortalStandIn : public QDBusVirtualObject {
public:
    explicit TPortalStandIn(QDBusConnection connection) : bus(connection) {}

    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection&) override {
        if (message.member() == "Get") { // the interface's version
            bus.send(message.createReply(QVariant::fromValue(QDBusVariant(1u))));
            return true;
        }
        const QVariantList args = message.arguments();
        QVariantMap results;
        QString token;
        if (message.member() == "CreateSession") {
            const QVariantMap createOptions = qdbus_cast<QVariantMap>(args[0]);
            token = createOptions.value("handle_token").toString();
            session = portalPath + "/session/1";
            results["session_handle"] = session;
        } else if (message.member() == "BindShortcuts") {
            token = qdbus_cast<QVariantMap>(args[3]).value("handle_token").toString();
            const QDBusArgument list = args[1].value<QDBusArgument>();
            list.beginArray();
            while (!list.atEnd()) {
                QString id;
                QVariantMap properties;
                list.beginStructure();
                list >> id >> properties;
                list.endStructure();
                bound << id + "=" + properties.value("preferred_trigger").toString();
            }
            list.endArray();
        } else {
            return false;
        }
        const QString request =
            portalPath + "/request/" + message.service().mid(1).replace('.', '_') + "/" + token;
        bus.send(message.createReply(QVariant::fromValue(QDBusObjectPath(request))));
        QDBusMessage response =
            QDBusMessage::createSignal(request, "org.freedesktop.portal.Request", "Response");
        response << 0u << results;
        bus.send(response);
        return true;
    }
    void Activate(const QString& id) {
        QDBusMessage activated = QDBusMessage::createSignal(portalPath, shortcutsInterface, "Activated");
        activated << QVariant::fromValue(QDBusObjectPath(session)) << id << qulonglong(0) << QVariantMap();
        bus.send(activated);
    }

    QStringList bound;

private:
    QDBusConnection bus;
    QString session;
};

class PortalShortcutsTest : public CallEventsTest {
protected:
    void SetUp() override {
        CallEventsTest::SetUp();
        ASSERT_FALSE(privateBus.Address.isEmpty());
        desktopBus = privateBus.Address.toStdString();
        qputenv("WAYLAND_DISPLAY", "wayland-test");
        WriteSetting("Main", "UseHotkey", "1");
    }
    void TearDown() override {
        form.reset();
        qunsetenv("WAYLAND_DISPLAY");
    }

    TPrivateBus privateBus{QString::fromStdString(folder("bus"))};
};

TEST_F(PortalShortcutsTest, BoundShortcutsAnswerAndHangUp) {
    QDBusConnection portalBus = privateBus.Connect("portal");
    TPortalStandIn portal(portalBus);
    ASSERT_TRUE(portalBus.registerVirtualObject(portalPath, &portal));
    ASSERT_TRUE(portalBus.registerService("org.freedesktop.portal.Desktop"));
    StartOpened();
    ASSERT_TRUE(QTest::qWaitFor([&] { return portal.bound.size() == 2; }, 15000));
    EXPECT_EQ(portal.bound, (QStringList{"hook-off=ALT+Prior", "hook-on=ALT+Next"}));
    EXPECT_TRUE(WaitForLog("Global shortcuts: bound"));

    Offer(0x101, "555");
    ASSERT_TRUE(WaitForRows({"555"}));
    portal.Activate("hook-off");
    ASSERT_TRUE(QTest::qWaitFor([&] { return Responses(0x101) == std::vector<int>{0}; }, 15000));
    Active(0x101);
    B3Active(0x10101);
    ASSERT_TRUE(WaitForState("connected")); // a hang-up before the window knows the call is up does nothing
    portal.Activate("hook-on");
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return !Puts(0x84, 0x80).empty() || !Puts(0x04, 0x80).empty(); }, 15000));
}

TEST_F(PortalShortcutsTest, WithoutThePortalTheDialogSaysThereAreNone) {
    StartOpened();
    Child<QAction>(form.get(), "mnuHotkeys")->trigger();
    auto* dialog = form->findChild<mainform::THotkeyForm*>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(Child<QLabel>(dialog, "lblHotkeyState")->text().contains("offers no global hot keys"));
    EXPECT_FALSE(Child<QCheckBox>(dialog, "cbEnableHotkeys")->isEnabled());
}

} // namespace
