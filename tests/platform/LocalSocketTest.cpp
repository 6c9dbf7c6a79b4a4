// Unix-domain sockets: the listener's file (this user's only, gone with it), the byte limits of a read,
// and the client's waits that end when the other side never answers or went away.
#include "LocalSocket.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace platform;

TEST(LocalSocket, ListenerFileIsTheUsersOnlyAndGoesWithIt) {
    TempFolder folder;
    const std::string path = folder.Path() + "app.socket";
    {
        TLocalListener listener(path);
        ASSERT_TRUE(listener.IsListening());
        struct stat info {};
        ASSERT_EQ(::stat(path.c_str(), &info), 0);
        EXPECT_TRUE(S_ISSOCK(info.st_mode));
        EXPECT_EQ(info.st_mode & 0777, 0600u);
        EXPECT_TRUE(LocalListenerAt(path, 1000));
    }
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_FALSE(LocalListenerAt(path, 1000));
    // More than the address holds: refused, never cut to another path.
    EXPECT_FALSE(TLocalListener(folder.Path() + std::string(120, 'x')).IsListening());
    EXPECT_TRUE(std::filesystem::is_empty(folder.Path()));
}

TEST(LocalSocket, ReadsStopAtTheirLimitAndTheEndIsSeen) {
    TempFolder folder;
    const std::string path = folder.Path() + "app.socket";
    TLocalListener listener(path);
    ASSERT_TRUE(listener.IsListening());
    EXPECT_FALSE(listener.Accept().IsOpen()) << "nobody waits yet, and Accept must not block";
    TLocalSocket client = ConnectLocal(path, 5000);
    ASSERT_TRUE(client.IsOpen());
    ASSERT_TRUE(SendAll(client, "hello\nworld"));
    TLocalSocket server = listener.Accept();
    ASSERT_TRUE(server.IsOpen());

    std::string received;
    EXPECT_EQ(ReceiveSome(server, received, 3), TReceived::Bytes);
    EXPECT_EQ(received, "hel");
    while (received.size() < 11)
        ASSERT_EQ(ReceiveSome(server, received, 11 - received.size()), TReceived::Bytes);
    EXPECT_EQ(received, "hello\nworld");
    EXPECT_EQ(ReceiveSome(server, received, 8), TReceived::Nothing) << "the accepted socket never blocks";

    client = TLocalSocket();
    EXPECT_EQ(ReceiveSome(server, received, 8), TReceived::End);
    EXPECT_EQ(received, "hello\nworld");
}

TEST(LocalSocket, ClientWaitsEndWhenNobodyAnswersOrListens) {
    TempFolder folder;
    const std::string path = folder.Path() + "app.socket";
    EXPECT_FALSE(ConnectLocal(path, 200).IsOpen());
    TLocalListener listener(path);
    ASSERT_TRUE(listener.IsListening());
    TLocalSocket client = ConnectLocal(path, 200);
    ASSERT_TRUE(client.IsOpen());
    std::string received;
    EXPECT_EQ(ReceiveSome(client, received, 8), TReceived::Nothing)
        << "accepted by nobody, answered by nobody";

    // The other side gone: the write fails instead of ending this process with SIGPIPE.
    TLocalSocket server = listener.Accept();
    ASSERT_TRUE(server.IsOpen());
    server = TLocalSocket();
    EXPECT_FALSE(SendAll(client, std::string(1 << 20, 'x')));
}
