// The automation service on a bus of the test's own: clients drive the window against the scripted
// driver and watch the call and registration signals with gdbus, as the README shows.
#include "CallEventsFixture.h"

#include "CCallwright.h"
#include "PrivateBus.h"

#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QProcess>

using namespace mainform;

namespace {

// A program watching the service's signals with "gdbus monitor".
class TMonitor {
public:
    explicit TMonitor(const QString& address) {
        process.start("gdbus", {"monitor", "--address", address, "--dest", automation::ServiceName,
                                "--object-path", automation::ObjectPath});
        // Its subscription stands once it has looked up the owner of the name.
        EXPECT_TRUE(QTest::qWaitFor([&] { return read().contains("is owned by"); }, 20000))
            << output.toStdString();
    }
    ~TMonitor() {
        process.terminate();
        process.waitForFinished(10000);
    }
    // The arguments of each signal of that name so far, as gdbus prints them: "(257, 0)".
    QStringList Signals(const QString& name) {
        QStringList found;
        for (const QString& line : read().split('\n'))
            if (int at = line.indexOf(QString(automation::InterfaceName) + "." + name + " "); at >= 0)
                found << line.mid(at + int(qstrlen(automation::InterfaceName)) + name.size() + 2).trimmed();
        return found;
    }

private:
    const QString& read() {
        output += QString::fromUtf8(process.readAllStandardOutput());
        return output;
    }
    QProcess process;
    QString output;
};

class AutomationTest : public CallEventsTest {
protected:
    TPrivateBus bus{root.path()};
    QDBusConnection client = bus.Connect("client");

    void SetUp() override {
        NumberDialledCalls();
        ASSERT_FALSE(bus.Address.isEmpty());
        automationBus = bus.Address.toStdString();
    }

    // A method called as a client program calls it; the reply's arguments.
    QVariantList Call(const QString& method, const QVariantList& arguments = {}) {
        QDBusMessage message = QDBusMessage::createMethodCall(automation::ServiceName, automation::ObjectPath,
                                                              automation::InterfaceName, method);
        message.setArguments(arguments);
        QDBusPendingCall pending = client.asyncCall(message);
        EXPECT_TRUE(QTest::qWaitFor([&] { return pending.isFinished(); }, 20000)) << method.toStdString();
        const QDBusMessage reply = pending.reply();
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
        return reply.arguments();
    }
    QVariant Result(const QString& method, const QVariantList& arguments = {}) {
        QVariantList results = Call(method, arguments);
        return results.isEmpty() ? QVariant() : results.first();
    }
    // A "gdbus call" of the README, run to its end.
    void GdbusCall(const QString& method, const QStringList& arguments) {
        QProcess gdbus;
        gdbus.start("gdbus", QStringList{"call", "--address", bus.Address, "--dest", automation::ServiceName,
                                         "--object-path", automation::ObjectPath, "--method",
                                         QString(automation::InterfaceName) + "." + method} +
                                 arguments);
        ASSERT_TRUE(QTest::qWaitFor([&] { return gdbus.state() == QProcess::NotRunning; }, 20000));
        EXPECT_EQ(gdbus.exitCode(), 0) << gdbus.readAllStandardError().toStdString();
    }
};

} // namespace

TEST(RegisterState, FromTheDriversStatusText) {
    const std::pair<const char*, int> cases[] = {
        {"100@example.org registered", 3},
        {"100@example.org registering", 2},
        {"100@x register failed <403 Forbidden>", 1},
        {"100@x", 0}, // the address changed: no failure to show
        {"", 0},
        {"100@x register failed <", 0}, // no closed reason
    };
    for (auto [text, state] : cases)
        EXPECT_EQ(automation::RegisterStateOf(text), state) << text;
}

TEST_F(AutomationTest, TwoClientsDialFollowTheCallToItsEndAndHearTheRegistration) {
    StartOpened();
    TMonitor first(bus.Address), second(bus.Address);

    driver->Inject({scripted::RegistrationReport(++number, 2, "alice@example.org")});
    ASSERT_TRUE(QTest::qWaitFor([&] { return first.Signals("OnRegisterState").contains("(3,)"); }, 10000));

    Call("SetNumber", {"bob"});
    GdbusCall("Connect", {"0"});
    ASSERT_TRUE(WaitForRows({"bob"}));
    const int id = 0x101;
    EXPECT_EQ(Result("GetCallCount").toInt(), 1);
    EXPECT_EQ(Result("GetNumber", {id}).toString(), "bob");
    EXPECT_EQ(Result("GetHeld", {id}).toBool(), false);
    Active(uint32_t(id));
    ASSERT_TRUE(QTest::qWaitFor([&] { return first.Signals("OnCallState").contains("(257, 3)"); }, 10000));
    EXPECT_GE(Result("GetDuration", {id}).toInt(), 0);

    Call("Disconnect", {id});
    ASSERT_TRUE(QTest::qWaitFor([&] { return Puts(0x04, 0x80).size() == 1; }, 10000)); // DISCONNECT_REQ
    Clear(uint32_t(id));
    ASSERT_TRUE(WaitForRows({}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return second.Signals("OnCallState").contains("(257, 8)"); }, 10000));
    EXPECT_EQ(Result("GetCallCount").toInt(), 0);

    // Every row change in order, the removal last, to both clients alike.
    QStringList states = first.Signals("OnCallState");
    EXPECT_EQ(states, second.Signals("OnCallState"));
    ASSERT_FALSE(states.isEmpty());
    EXPECT_EQ(states.first(), "(257, 0)");
    EXPECT_EQ(states.last(), "(257, 8)");
    EXPECT_EQ(second.Signals("OnRegisterState"), first.Signals("OnRegisterState"));
}

TEST_F(AutomationTest, UnknownAndNonPositiveIdsChangeNothing) {
    StartOpened();
    Offer(0x101, "201");
    Offer(0x201, "202");
    ASSERT_TRUE(WaitForRows({"201", "202"}));
    auto current = [&] { return lvCalls->currentItem() ? lvCalls->currentItem()->text(0) : QString(); };
    const QString before = current();
    for (int id : {0, -1, 0x7777}) {
        SCOPED_TRACE(id);
        Call("SelectCall", {id});
        EXPECT_EQ(current(), before);
        EXPECT_EQ(Result("GetNumber", {id}).toString(), "");
        EXPECT_EQ(Result("GetDisplay", {id}).toString(), "");
        EXPECT_EQ(Result("GetReason", {id}).toString(), "");
        EXPECT_EQ(Result("GetDuration", {id}).toInt(), 0);
        EXPECT_EQ(Result("GetHeld", {id}).toBool(), false);
    }
    // Connect on an id answers that call, whichever row was selected.
    const QString other = before == "201" ? "202" : "201";
    const uint32_t otherId = other == "201" ? 0x101 : 0x201;
    Call("Connect", {int(otherId)});
    EXPECT_EQ(current(), other);
    EXPECT_EQ(Responses(otherId), std::vector<int>{0});
}
