// The provider page: found from the presets by the profile's server, its address filled in (the
// password only into an https address), a stream shown until it cannot be opened, no page without a
// matching preset.
#include "MainFormFixture.h"

#include "MJPEG.h"
#include "ProviderPage.h"

#include <QLabel>
#include <QTabWidget>
#include <QTcpServer>
#include <QTcpSocket>

#include <filesystem>
#include <fstream>
#include <unistd.h>

using namespace mainform;

namespace {
class ProviderWebTest : public MainFormTest {
protected:
    // A preset whose page is at 127.0.0.1:port, and a profile at its server.
    void WriteSitePreset(quint16 port) {
        std::ofstream(folder("resources") + "provider.ini")
            << "[Site]\nRegistrar=site.example\nURL=http://127.0.0.1:" << port << "/me?u=[USERNAME]\n";
        platform::IniFile profiles;
        profiles.WriteString("Profile", "Profile", "Home");
        profiles.WriteString("Home", "UserName", "alice");
        profiles.WriteString("Home", "Gateway", "site.example");
        ASSERT_TRUE(profiles.SaveAs(folder("data") + "korvex.ini"));
    }
    void ExpectPageOnlyInTheBrowser() {
        WriteSitePreset(9);
        auto form = Start();
        EXPECT_EQ(form->findChild<QWidget*>("ProviderWeb"), nullptr);
        EXPECT_TRUE(
            Child<QLabel>(form.get(), "lblProviderPage")->text().contains("http://127.0.0.1:9/me?u=alice"));
    }
};
} // namespace

// A web page of the preset is shown on the page itself, in the web view made for it.
TEST_F(ProviderWebTest, PageIsShownInTheView) {
    QTcpServer site; // answers every request with the same small page
    ASSERT_TRUE(site.listen(QHostAddress::LocalHost, 0));
    QObject::connect(&site, &QTcpServer::newConnection, [&site] {
        QTcpSocket* visitor = site.nextPendingConnection();
        QObject::connect(visitor, &QTcpSocket::readyRead, visitor, [visitor] {
            visitor->readAll();
            visitor->write("HTTP/1.0 200 OK\r\nContent-Type: text/html\r\nConnection: close\r\n\r\n"
                           "<html><head><title>Your account</title></head><body>Balance</body></html>");
            visitor->disconnectFromHost();
        });
    });
    WriteSitePreset(site.serverPort());
    auto form = Start();
    auto* web = form->findChild<QWidget*>("ProviderWeb");
    ASSERT_NE(web, nullptr) << "the web view module was not loaded";
    EXPECT_EQ(web->property("url").toUrl().toString(),
              QString("http://127.0.0.1:%1/me?u=alice").arg(site.serverPort()));
    EXPECT_TRUE(QTest::qWaitFor([&] { return web->property("title").toString() == "Your account"; }, 60000))
        << web->property("title").toString().toStdString();
}

// As root the engine would end the program unless its sandbox were taken away: the page keeps the link.
TEST_F(ProviderWebTest, AsRootPagesOnlyGoToTheBrowser) {
    if (geteuid() != 0)
        GTEST_SKIP() << "only as root";
    const QByteArray sandbox = qgetenv("QTWEBENGINE_DISABLE_SANDBOX");
    qunsetenv("QTWEBENGINE_DISABLE_SANDBOX");
    ExpectPageOnlyInTheBrowser();
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", sandbox);
}

// A start that expected no provider page did not share the graphics contexts the engine needs (it
// would end the process without them): a page that comes later goes to the browser.
TEST_F(ProviderWebTest, WithoutSharedGraphicsContextsPagesOnlyGoToTheBrowser) {
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts, false);
    ExpectPageOnlyInTheBrowser();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts, true);
}

// Whether the start shares the graphics contexts: only for a provider page that is a web page.
TEST_F(MainFormTest, GraphicsContextsSharedAtTheStartOnlyForAWebPage) {
    const struct {
        const char* gateway;
        const char* url;
        bool shared;
    } cases[] = {
        {"site.example", "http://127.0.0.1:9/me", true},
        {"site.example", "http://127.0.0.1:9/cam.mjpg?user=a", false},
        {"other.example", "http://127.0.0.1:9/me", false},
    };
    for (const auto& c : cases) {
        std::ofstream(folder("resources") + "provider.ini")
            << "[Site]\nRegistrar=site.example\nURL=" << c.url << "\n";
        platform::IniFile profiles;
        profiles.WriteString("Profile", "Profile", "Home");
        profiles.WriteString("Home", "Gateway", c.gateway);
        ASSERT_TRUE(profiles.SaveAs(folder("data") + "korvex.ini"));
        EXPECT_EQ(WebPageExpectedAtStart(StartupWith()), c.shared) << c.gateway << " " << c.url;
    }
    std::filesystem::remove(folder("data") + "korvex.ini");
    EXPECT_FALSE(WebPageExpectedAtStart(StartupWith())) << "no profile";
}

TEST_F(MainFormTest, ProviderPageFollowsThePresetOfTheProfilesServer) {
    QTcpServer closed; // a port nobody answers on once the probe is gone
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
    const quint16 port = closed.serverPort();
    closed.close();
    std::ofstream(folder("resources") + "provider.ini")
        << "[Cam]\nRegistrar=cam.example\nURL=http://127.0.0.1:" << port
        << "/live.mjpg?u=[USERNAME]&p=[PWD]\n"
        << "[Web]\nRegistrar=web.example\nURL=https://web.example/me?u=[USERNAME]&p=[PWD]&n=[DISPLAYNAME]\n"
        << "[Plain]\nRegistrar=plain.example\nURL=http://plain.example/?p=[PWD]\n";
    struct Case {
        const char* gateway;
        const char* tab;   // empty: no page
        const char* shown; // the stream's address or the offered link
    };
    const Case cases[] = {
        {"WEB.example", "Web", "https://web.example/me?u=al%20ice&p=p%26w&n=Al"},
        {"plain.example", "Plain", "http://plain.example/?p="},
        {"other.example", "", ""},
    };
    for (const Case& each : cases) {
        platform::IniFile profiles;
        profiles.WriteString("Profile", "Profile", "Home");
        profiles.WriteString("Home", "UserName", "al ice");
        profiles.WriteString("Home", "Password", "p&w");
        profiles.WriteString("Home", "DisplayName", "Al");
        profiles.WriteString("Home", "Gateway", each.gateway);
        ASSERT_TRUE(profiles.SaveAs(folder("data") + "korvex.ini"));
        auto form = Start();
        auto* pages = Child<QTabWidget>(form.get(), "Pages");
        const int tab = pages->indexOf(Child<QWidget>(form.get(), "myProvider"));
        EXPECT_EQ(pages->isTabVisible(tab), *each.tab != 0) << each.gateway;
        if (*each.tab == 0)
            continue;
        EXPECT_EQ(pages->tabText(tab), each.tab);
        EXPECT_TRUE(Child<QLabel>(form.get(), "lblProviderPage")
                        ->text()
                        .contains(QString(each.shown).toHtmlEscaped()))
            << Child<QLabel>(form.get(), "lblProviderPage")->text().toStdString();
    }

    // A stream: shown at once, its page gone again when nothing answers.
    platform::IniFile profiles(folder("data") + "korvex.ini");
    profiles.WriteString("Home", "Gateway", "cam.example");
    ASSERT_TRUE(profiles.Save());
    auto form = Start();
    auto* pages = Child<QTabWidget>(form.get(), "Pages");
    const int tab = pages->indexOf(Child<QWidget>(form.get(), "myProvider"));
    auto* viewer = Child<profiles::ui::TMJPEG>(form.get(), "MJPEG");

    EXPECT_EQ(viewer->URL(), QString("http://127.0.0.1:%1/live.mjpg?u=al%20ice&p=").arg(port));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !pages->isTabVisible(tab); }, 20000));
}
