// The real program's idle window on an X server of the test's own holds no GL driver: Qt makes no GL
// context before something draws with GL, and nothing in the window does (Mesa's software renderer
// alone would stay resident with some 50 MB).
#include "MainFormFixture.h"
#include "Xvfb.h"

#include <QProcess>

#include <fstream>
#include <set>
#include <signal.h>

namespace {

// The mapped files of a process whose names say they are a GL driver or its compiler.
std::set<std::string> graphicsDrivers(qint64 pid) {
    std::set<std::string> found;
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    for (std::string line; std::getline(maps, line);)
        for (const char* driver : {"_dri.so", "libgallium", "libLLVM", "libGLX_mesa"})
            if (line.find(driver) != std::string::npos) {
                found.insert(line.substr(line.find('/')));
                break;
            }
    return found;
}

class IdleGraphicsTest : public MainFormTest {};

TEST_F(IdleGraphicsTest, NoGLDriverInTheIdleWindow) {
    TXvfb xvfb;
    ASSERT_FALSE(xvfb.name.empty()) << "Xvfb did not start";
    Display* x = XOpenDisplay(xvfb.name.c_str());
    ASSERT_NE(x, nullptr);
    QProcess process;
    process.setProcessEnvironment(ProgramEnvironmentOn(xvfb.name));
    process.start(QString::fromStdString(CopyProgram()), {});
    ASSERT_TRUE(process.waitForStarted(10000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return ProgramWindow(x, DefaultRootWindow(x)) != 0; }, 60000))
        << "no window";
    QTest::qWait(1000); // painted and idle
    EXPECT_EQ(graphicsDrivers(process.processId()), std::set<std::string>{});
    ::kill(pid_t(process.processId()), SIGTERM);
    EXPECT_TRUE(process.waitForFinished(30000));
    XCloseDisplay(x);
}

} // namespace
