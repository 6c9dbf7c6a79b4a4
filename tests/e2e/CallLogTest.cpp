// The call log of the real program against baresip: bob calls alice and gives up, alice calls bob;
// both calls are logged with their kinds and bob's name from alice's phone book, and the log is still
// there after a restart.
#include "E2eTest.h"

#include <algorithm>
#include <fstream>
#include <thread>

namespace e2etest {
namespace {

using namespace std::chrono_literals;

// The rows of a log file: its lines without the byte-order mark and the line ends.
std::vector<std::string> logRows(const std::string& path) {
    std::string text = ReadText(path);
    if (text.starts_with("\xEF\xBB\xBF"))
        text.erase(0, 3);
    std::vector<std::string> rows;
    for (size_t start = 0, end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
        rows.push_back(text.substr(start, end - start));
    return rows;
}

class E2eCallLog : public E2eTest {};

TEST_F(E2eCallLog, MissedAndOutgoingCallsAreLoggedWithTheContactsNameAndKept) {
    alice = std::make_unique<TCallwright>(AliceFolder(), AliceProfile(), AliceSettings());
    std::ofstream(alice->Folder() + "phonebook.csv") << "bob;Bob the Builder\r\n";
    alice->Start();
    ASSERT_NO_FATAL_FAILURE(WaitReachable("alice"));

    // bob calls, alice lets it ring, bob gives up.
    bob->Command("dial", Uri("alice"));
    EXPECT_FALSE(alice->WaitForLine("Call row added: Bob the Builder", 10s).empty()) << alice->Log();
    bob->Command("hangup");
    ASSERT_FALSE(alice->WaitForLine("Call row removed: ", 10s).empty()) << alice->Log();

    // alice calls bob, bob answers and hangs up.
    EXPECT_EQ(alice->RunSecond({"callto:bob"}, 20s), 0);
    ASSERT_TRUE(WaitBobEstablished(1)) << bob->Log() << alice->Log();
    std::this_thread::sleep_for(1s); // a second of connected time in the log
    bob->Command("hangup");
    ASSERT_TRUE(WaitBobClosed(1)) << bob->Log();
    ASSERT_FALSE(alice->WaitForLine("Call row removed: ", 10s).empty());
    alice->Stop();

    const std::string path = alice->Folder() + "logbook.csv";
    const std::vector<std::string> rows = logRows(path);
    ASSERT_EQ(rows.size(), 2u) << ReadText(path);
    // image (last state);caption;time;duration;reason;recording.
    auto field = [](const std::string& row, int index) {
        size_t start = 0;
        for (int i = 0; i < index; ++i)
            start = row.find(';', start) + 1;
        return row.substr(start, row.find(';', start) - start);
    };
    // The kinds by the calls' last states: offered and never answered, connected outgoing.
    std::vector<std::string> kinds = {field(rows[0], 0), field(rows[1], 0)};
    std::sort(kinds.begin(), kinds.end());
    EXPECT_EQ(kinds, (std::vector<std::string>{"2", "3"})) << ReadText(path);
    for (const std::string& row : rows) {
        EXPECT_EQ(field(row, 1), "bob | Bob the Builder") << row;
        EXPECT_FALSE(field(row, 2).empty()) << row;
        EXPECT_FALSE(field(row, 4).empty()) << "the reason: " << row;
    }

    // A restart keeps the log as it was.
    alice->Start();
    ASSERT_NO_FATAL_FAILURE(WaitReachable("alice"));
    alice->Stop();
    EXPECT_EQ(logRows(path), rows);
}

} // namespace
} // namespace e2etest
