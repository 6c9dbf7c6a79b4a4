// The real program started, closed and started again ten times under a window manager that frames its
// windows (twm on an X server of the test's own): the window comes back where it was every time.
#include "MainFormFixture.h"
#include "Xvfb.h"

#include <QProcess>
#include <QTest>

#include <fstream>
#include <optional>
#include <utility>
#include <vector>

namespace {

// Where the window's inside is on the screen once the manager has framed it and it has kept still for a
// second (the program has then seen its frame too); nullopt when that never happens.
std::optional<std::pair<int, int>> settledPlace(Display* x) {
    std::optional<std::pair<int, int>> last;
    int still = 0;
    for (int i = 0; i < 600 && still < 10; ++i) {
        QTest::qWait(100);
        const Window window = ProgramWindow(x, DefaultRootWindow(x));
        Window root, parent, *children = nullptr;
        unsigned count = 0;
        if (!window || !XQueryTree(x, window, &root, &parent, &children, &count))
            continue;
        if (children)
            XFree(children);
        int left = 0, top = 0;
        Window child;
        XTranslateCoordinates(x, window, root, 0, 0, &left, &top, &child);
        const std::pair<int, int> place{left, top};
        still = parent != root && last == place ? still + 1 : 0;
        last = place;
    }
    return still >= 10 ? last : std::nullopt;
}

class WindowPlacementTest : public MainFormTest {};

TEST_F(WindowPlacementTest, TenRestartsLeaveTheWindowWhereItWas) {
    TXvfb xvfb;
    ASSERT_FALSE(xvfb.name.empty()) << "Xvfb did not start";
    // twm frames every window with a title bar; it places them where the program asks, and uses the one
    // font every X server has.
    const std::string rc = folder("twm") + "twmrc";
    std::ofstream(rc) << "RandomPlacement\nUsePPosition \"on\"\n";
    for (const char* font : {"TitleFont", "ResizeFont", "MenuFont", "IconFont", "IconManagerFont"})
        std::ofstream(rc, std::ios::app) << font << " \"fixed\"\n";
    const pid_t manager = fork();
    if (manager == 0) {
        setenv("DISPLAY", xvfb.name.c_str(), 1);
        freopen("/dev/null", "w", stderr); // its complaints about missing character sets
        execlp("twm", "twm", "-f", rc.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    const std::string program = CopyProgram();
    const QProcessEnvironment environment = ProgramEnvironmentOn(xvfb.name);
    Display* x = XOpenDisplay(xvfb.name.c_str());
    ASSERT_NE(x, nullptr);

    std::vector<std::pair<int, int>> places;
    for (int run = 0; run < 10; ++run) {
        QProcess process;
        process.setProcessEnvironment(environment);
        process.start(QString::fromStdString(program), {});
        ASSERT_TRUE(process.waitForStarted(10000));
        const auto place = settledPlace(x);
        ASSERT_TRUE(place) << "run " << run << ": no framed window";
        places.push_back(*place);
        ::kill(pid_t(process.processId()), SIGTERM); // closes as a session end does, saving the settings
        ASSERT_TRUE(process.waitForFinished(30000)) << "run " << run;
    }
    XCloseDisplay(x);
    kill(manager, SIGTERM);
    waitpid(manager, nullptr, 0);
    for (std::size_t run = 1; run < places.size(); ++run)
        EXPECT_EQ(places[run], places[0]) << "start " << run + 1 << " moved the window";
}

} // namespace
