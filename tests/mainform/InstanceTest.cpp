// The single-instance lock and the local-socket hand-over between a second start and the running copy.
#include "InstanceChannel.h"
#include "InstanceLock.h"
#include "MainEvents.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace mainform;

// The lock is keyed on the program's full path. A second lock on the same path fails while the
// first lives, another path is independent, and leaving the scope frees it.
TEST(InstanceLock, OnePathRunsOnceUntilTheHolderEnds) {
    QTemporaryDir runtime;
    std::string folder = runtime.path().toStdString();
    {
        InstanceLock first(folder, "/opt/cw/bin/callwright");
        ASSERT_TRUE(first.IsFirstInstance());
        InstanceLock second(folder, "/opt/cw/bin/callwright");
        EXPECT_FALSE(second.IsFirstInstance());
        InstanceLock elsewhere(folder, "/home/u/callwright");
        EXPECT_TRUE(elsewhere.IsFirstInstance());
    }
    InstanceLock again(folder, "/opt/cw/bin/callwright");
    EXPECT_TRUE(again.IsFirstInstance());
}

// A lock file that cannot be created is reported as "not first".
TEST(InstanceLock, UncreatableLockCountsAsAnotherInstance) {
    InstanceLock lock("/proc/no-such-folder", "/opt/cw/bin/callwright");
    EXPECT_FALSE(lock.IsFirstInstance());
}

// Without XDG_RUNTIME_DIR the folder lies in the shared temporary folder, where another user can make
// it first: such a folder is passed over with a notice, and one of ours that is too open is closed.
TEST(InstanceLock, RuntimeFolderIsAlwaysPrivateAndOurs) {
    // The environment is saved, XDG_RUNTIME_DIR is cleared and TMPDIR points to a private
    // temporary folder. FindRuntimeFolder then falls back to TMPDIR/callwright-<uid> and must
    // create it with mode 0700.
    QTemporaryDir temporary;
    const std::string root = temporary.path().toStdString();
    const std::string own = root + "/callwright-" + std::to_string(getuid());
    const char* xdg = std::getenv("XDG_RUNTIME_DIR");
    const std::string savedXdg = xdg ? xdg : "";
    const char* tmp = std::getenv("TMPDIR");
    const std::string savedTmp = tmp ? tmp : "";
    unsetenv("XDG_RUNTIME_DIR");
    setenv("TMPDIR", root.c_str(), 1);
    struct stat info {};

    TRuntimeFolder found = FindRuntimeFolder();
    EXPECT_EQ(found.path, own);
    EXPECT_EQ(found.notice, "");
    ASSERT_EQ(stat(own.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    // The folder is ours but open to all; the next search must reset it to 0700 and still use it.
    chmod(own.c_str(), 0777); // ours but open: closed again
    found = FindRuntimeFolder();
    EXPECT_EQ(found.path, own);
    ASSERT_EQ(stat(own.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    rmdir(own.c_str());
    // A symlink in place of the folder is passed over. The search moves on to the name with "-1"
    // and gives a notice.
    ASSERT_EQ(symlink(root.c_str(), own.c_str()), 0); // a link someone planted: never followed
    found = FindRuntimeFolder();
    EXPECT_EQ(found.path, own + "-1");
    EXPECT_NE(found.notice.find("is not a folder of this user"), std::string::npos) << found.notice;

    // chown to another uid succeeds only as root, so this case runs only then.
    if (getuid() == 0) { // only root can give a folder to another user
        unlink(own.c_str());
        mkdir(own.c_str(), 0777);
        ASSERT_EQ(chown(own.c_str(), 65534, 65534), 0);
        found = FindRuntimeFolder();
        EXPECT_EQ(found.path, own + "-1");
        EXPECT_NE(found.notice.find("is not a folder of this user"), std::string::npos) << found.notice;
    }

    // The saved variables are put back so later tests see the original environment.
    if (!savedXdg.empty())
        setenv("XDG_RUNTIME_DIR", savedXdg.c_str(), 1);
    if (savedTmp.empty())
        unsetenv("TMPDIR");
    else
        setenv("TMPDIR", savedTmp.c_str(), 1);
}

// The lock file name starts with the program's base name and a dash, and two folders holding the
// same base name must give different names.
TEST(InstanceLock, FileNameKeepsTheBaseName) {
    EXPECT_EQ(LockFileName("/a/b/callwright.bin").rfind("callwright-", 0), 0u);
    EXPECT_NE(LockFileName("/a/callwright"), LockFileName("/b/callwright"));
}

namespace {

// Counts the WM_INTERPROCESS events delivered to it; other events go on to QObject.
class Receiver : public QObject {
public:
    int received = 0;
    bool event(QEvent* event) override {
        if (event->type() != WM_INTERPROCESS)
            return QObject::event(event);
        ++received;
        return true;
    }
};

// Closes the window, and the channel with it, when asked.
class Closer : public QObject {
public:
    // The channel is owned here, so the event handler can destroy it while it is serving a
    // request.
    std::unique_ptr<InstanceChannel> channel = std::make_unique<InstanceChannel>(this);
    bool event(QEvent* event) override {
        if (event->type() != WM_INTERPROCESS)
            return QObject::event(event);
        channel.reset();
        return true;
    }
};

// A second start runs its blocking hand-over on another thread while this one serves the socket.
bool sendFromAnotherThread(const QString& path) {
    // The value is -1 while pending, then 1 or 0. It is atomic because the other thread writes it
    // while this one polls.
    std::atomic<int> result{-1};
    std::thread second([&] { result = SendInterProcess(path, 3000) ? 1 : 0; });
    QElapsedTimer clock;
    clock.start();
    // SendInterProcess blocks, so this thread keeps the event loop turning in 5 ms steps to let
    // the channel accept and answer. It gives up after 5 s, beyond the sender's 3 s timeout.
    while (result < 0 && clock.elapsed() < 5000)
        QTest::qWait(5);
    second.join();
    return result == 1;
}

} // namespace

// The count is checked right after the sender returns, so the event must have been handled before
// the answer went back.
TEST(InstanceChannel, SecondStartIsServedSynchronously) {
    QTemporaryDir runtime;
    Receiver receiver;
    InstanceChannel channel(&receiver);
    QString path = InstanceSocketPath(runtime.path(), "callwright");
    ASSERT_TRUE(channel.Listen(path));
    EXPECT_TRUE(sendFromAnotherThread(path));
    EXPECT_EQ(receiver.received, 1);
    EXPECT_TRUE(sendFromAnotherThread(path));
    EXPECT_EQ(receiver.received, 2);
}

// The socket path comes from the base name, so a sender using "other" finds no listener and fails
// within 500 ms.
TEST(InstanceChannel, AnotherBaseNameFindsNoWindow) {
    QTemporaryDir runtime;
    Receiver receiver;
    InstanceChannel channel(&receiver);
    ASSERT_TRUE(channel.Listen(InstanceSocketPath(runtime.path(), "callwright")));
    EXPECT_FALSE(SendInterProcess(InstanceSocketPath(runtime.path(), "other"), 500));
    EXPECT_EQ(receiver.received, 0);
}

// A plain file at the socket path counts as left over and is replaced. A second Listen on a live
// socket fails, and the first channel keeps receiving.
TEST(InstanceChannel, SocketLeftByACrashedCopyIsReplacedButALiveOneIsNot) {
    QTemporaryDir runtime;
    QString path = InstanceSocketPath(runtime.path(), "callwright");
    {
        QFile stale(path);
        ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    }
    Receiver receiver;
    InstanceChannel channel(&receiver);
    ASSERT_TRUE(channel.Listen(path));
    EXPECT_TRUE(sendFromAnotherThread(path));

    Receiver other;
    InstanceChannel rival(&other);
    EXPECT_FALSE(rival.Listen(path));
    EXPECT_TRUE(sendFromAnotherThread(path));
    EXPECT_EQ(receiver.received, 2);
    EXPECT_EQ(other.received, 0);
}

// Resetting the channel inside its own handler must not crash. The sender gets no answer, and the
// socket file is removed with the channel.
TEST(InstanceChannel, HandlerMayCloseTheChannelWhileServing) {
    QTemporaryDir runtime;
    QString path = InstanceSocketPath(runtime.path(), "callwright");
    Closer closer;
    ASSERT_TRUE(closer.channel->Listen(path));
    EXPECT_FALSE(sendFromAnotherThread(path)) << "no answer from a channel that is gone";
    EXPECT_EQ(closer.channel, nullptr);
    EXPECT_FALSE(QFile::exists(path)) << "the socket file goes with the channel";
}
