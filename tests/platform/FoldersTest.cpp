// The data folder decision on real folders: program folder, user folder with seeding, portable
// layout, and the fall-backs when the program folder or a seed copy cannot be written.
#include "Folders.h"
#include "AtomicFile.h"
#include "FileSizeLimit.h"
#include "IniFile.h"
#include "ProgramPath.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <future>
#include <optional>
#include <vector>

namespace fs = std::filesystem;
using namespace platform;

namespace {

// Which folder a case should end in: the program folder itself, the user folder, or the program
// folder's "Data/" subfolder when the layout is portable (see the mapping before the checks in the
// loop).
enum class Expect { Program, User, Portable };

// One row of the decision table; `prepare` gets the program and user folder paths of a fresh
// layout and builds the files for that case before DecideDataFolder runs.
struct FolderCase {
    const char* name;
    std::function<void(const std::string& program, const std::string& user)> prepare;
    Expect data;
    std::vector<const char*> seeded;   // files copied into the user folder
    const char* userProfile = nullptr; // where the user folder's "korvex.ini" came from, if it has one
    // When set, DecideDataFolder runs under a FileSizeLimit of this many bytes. With 0, every
    // write fails; with 1024, small files can still be written but an 8192-byte copy cannot.
    std::optional<rlim_t> sizeLimit = std::nullopt; // a full disk while deciding
};

// The seeded lists below expect "a.ini" from `kBase + ".ini"`, so these cases rely on this base
// name being "a".
const std::string kBase = BaseNameOf("a.b.exe");

// A program folder (there) and a user folder (not yet there) in a fresh temporary folder.
struct TLayout {
    // `root` must stay declared first: members are initialised in declaration order, so `program`
    // and `user` can read `root.Path()` only because `root` already exists.
    TempFolder root;
    std::string program = root.Path() + "prog/";
    std::string user = root.Path() + "config/" + kBase + "/";
    // Only the program folder is made, so each case can see whether the decision itself created
    // the user folder.
    TLayout() { fs::create_directories(program); }
};

// Writes the switch that asks for data in the user folder, using CRLF line ends.
void userSpecific(const std::string& program) {
    TempFolder::Write(program + "settings.ini", "[Location]\r\nUserSpecific=1\r\n");
}

// The three files a user-specific decision is expected to copy into the user folder. The `kBase`
// one arrives there as "a.ini".
void seedFiles(const std::string& program) {
    TempFolder::Write(program + "korvex.ini", "[Settings]\nfrom=program\n");
    TempFolder::Write(program + kBase + ".ini", "[Main]\nTop=5\n");
    TempFolder::Write(program + "provider.ini", "[P]\nx=1\n");
}

} // namespace

TEST(Folders, DataFolderDecision) {
    const FolderCase cases[] = {
        {"writable program folder", [](auto& p, auto&) { seedFiles(p); }, Expect::Program, {}},
        {"user-specific seeds the user folder",
         [](auto& p, auto&) {
             userSpecific(p);
             seedFiles(p);
         },
         Expect::User,
         {"korvex.ini", "a.ini", "provider.ini"},
         "program"},
        {"user-specific without seed files", [](auto& p, auto&) { userSpecific(p); }, Expect::User, {}},
        {"seeding never overwrites",
         [](auto& p, auto& u) {
             userSpecific(p);
             seedFiles(p);
             // A profile already in the user folder must survive seeding, so this case expects
             // `userProfile` "user" and leaves "korvex.ini" out of `seeded`.
             TempFolder::Write(u + "korvex.ini", "[Settings]\nfrom=user\n");
         },
         Expect::User,
         {"a.ini", "provider.ini"},
         "user"},
        {"portable layout wins over user-specific",
         [](auto& p, auto&) {
             userSpecific(p);
             seedFiles(p);
             // App/AppInfo marks a portable layout. It outranks the switch, and data then go to
             // `program + "Data/"`.
             fs::create_directories(p + "App/AppInfo");
         },
         Expect::Portable,
         {}},
        {"unwritable program folder goes to the user folder",
         [](auto&, auto&) {},
         Expect::User,
         {},
         nullptr,
         0},
        {"failed copy of korvex.ini stays in the program folder",
         [](auto& p, auto&) {
             // No seed files other than an 8192-byte "korvex.ini". Under the 1024-byte limit the
             // copy fails, so the data stay in the program folder and no profile may appear in the
             // user folder.
             userSpecific(p);
             TempFolder::Write(p + "korvex.ini", std::string(8192, ';'));
         },
         Expect::Program,
         {},
         nullptr,
         1024},
        {"user folder that cannot be created",
         [](auto& p, auto& u) {
             userSpecific(p);
             // A plain file at the user folder's path, written without the trailing slash, makes
             // creating that folder fail, so the decision falls back to the program folder.
             TempFolder::Write(u.substr(0, u.size() - 1), "a file where the folder should be");
         },
         Expect::Program,
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own temporary root, so files from one case never change the next
        // one's decision.
        const TLayout layout;
        const std::string& program = layout.program;
        const std::string& user = layout.user;
        c.prepare(program, user);
        // Taken before deciding, so the owner-only permission check applies only to user folders
        // the decision created.
        const bool userExisted = fs::exists(user);

        FolderDecision decided;
        if (c.sizeLimit) {
            // The limit lives only for the call: the checks, the reads and the temporary folder's
            // cleanup below run without it.
            FileSizeLimit fullDisk(*c.sizeLimit);
            decided = DecideDataFolder(program, kBase, user);
        } else {
            decided = DecideDataFolder(program, kBase, user);
        }

        const std::string expected = c.data == Expect::Program ? program
                                     : c.data == Expect::User  ? user
                                                               : program + "Data/";
        EXPECT_EQ(decided.dataFolder, expected);
        EXPECT_EQ(decided.portable, c.data == Expect::Portable);
        EXPECT_TRUE(fs::is_directory(decided.dataFolder));
        if (c.data == Expect::User && !userExisted) {
            // A newly made user folder must be owner-only, with no group or other bits. Every
            // seeded file must carry owner read and write only.
            EXPECT_EQ(fs::status(user).permissions() & fs::perms::all, fs::perms::owner_all);
        }
        for (const char* file : c.seeded) {
            EXPECT_TRUE(fs::is_regular_file(user + file)) << file;
            EXPECT_EQ(fs::status(user + file).permissions() & fs::perms::all,
                      fs::perms::owner_read | fs::perms::owner_write)
                << file;
        }
        // With no `userProfile` given, no "korvex.ini" may exist in the user folder, whether or
        // not the folder was made.
        if (c.userProfile) {
            EXPECT_EQ(IniFile(user + "korvex.ini").ReadString("Settings", "from"), c.userProfile);
        } else {
            EXPECT_FALSE(fs::exists(user + "korvex.ini"));
        }
        if (c.data == Expect::Program && !decided.userSpecific) {
            // The writability test leaves its answer in "settings.ini".
            EXPECT_TRUE(IniFile(program + "settings.ini").ValueExists("Location", "UserSpecific"));
        }
        // A failed copy leaves nothing half-written behind.
        if (fs::is_directory(user)) {
            for (const auto& entry : fs::directory_iterator(user))
                EXPECT_NE(entry.path().filename().string().front(), '.') << entry.path();
        }
    }
}

// A "settings.ini" full of junk says nothing about where the data are: they stay with the profile, the
// file is left for the user to see, and the decision says why.
TEST(Folders, UnreadableSwitchKeepsTheDataWithTheProfile) {
    // Control bytes and a non-numeric UserSpecific value make the switch unreadable. The explicit
    // length is the whole 40-byte literal.
    const std::string junk = std::string("\x7f\x01garbage\n[Location]\nUserSpecific=maybe\n", 40);
    // With the switch unreadable, the profile's place decides: the user folder when it holds one,
    // the program folder when only it does, and the user folder when neither does.
    const struct {
        const char* name;
        bool profileInProgram, profileInUser;
        Expect data;
    } cases[] = {
        {"profile in the user folder", true, true, Expect::User},
        {"profile only in the program folder", true, false, Expect::Program},
        {"no profile anywhere", false, false, Expect::User},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TLayout layout;
        const std::string& program = layout.program;
        const std::string& user = layout.user;
        TempFolder::Write(program + "settings.ini", junk);
        if (c.profileInProgram)
            TempFolder::Write(program + "korvex.ini", "[Settings]\nfrom=program\n");
        if (c.profileInUser) {
            fs::create_directories(user);
            TempFolder::Write(user + "korvex.ini", "[Settings]\nfrom=user\n");
        }
        const FolderDecision decided = DecideDataFolder(program, kBase, user);
        EXPECT_EQ(decided.dataFolder, c.data == Expect::User ? user : program);
        // The problem text must name the exact "settings.ini" path, and the file must come back
        // byte for byte as written, so nothing rewrites or repairs it.
        EXPECT_NE(decided.problem.find(program + "settings.ini"), std::string::npos) << decided.problem;
        std::string after;
        ASSERT_TRUE(ReadFileContents(program + "settings.ini", after));
        EXPECT_EQ(after, junk);
    }
}

TEST(Folders, ResourcesFolder) {
    TempFolder root;
    // Without App/AppInfo, resources are the root itself. With it, they are found under
    // App/<name>/.
    EXPECT_EQ(ResourcesFolderFor(root.Path(), "a"), root.Path());
    fs::create_directories(root.Path() + "App/AppInfo");
    EXPECT_TRUE(IsPortableLayout(root.Path()));
    EXPECT_EQ(ResourcesFolderFor(root.Path(), "a"), root.Path() + "App/a/");
}

TEST(Folders, UserFolderFromEnvironment) {
    struct Env {
        const char* xdg;
        const char* home;
        const char* expected;
    };
    // XDG_CONFIG_HOME counts only when it is absolute, and a trailing slash is not doubled. Unset,
    // empty or relative values fall back to HOME/.config, and "/home/u/" still gives a single
    // slash.
    const Env cases[] = {{"/x/conf", "/home/u", "/x/conf/a/"},
                         {"/x/conf/", "/home/u", "/x/conf/a/"},
                         {"relative/conf", "/home/u", "/home/u/.config/a/"},
                         {nullptr, "/home/u", "/home/u/.config/a/"},
                         {"", "/home/u/", "/home/u/.config/a/"}};
    std::string oldXdg = std::getenv("XDG_CONFIG_HOME") ? std::getenv("XDG_CONFIG_HOME") : "";
    // Kept apart from `oldXdg` so that an unset variable is unset again afterwards rather than
    // left set to an empty value.
    bool hadXdg = std::getenv("XDG_CONFIG_HOME") != nullptr;
    std::string oldHome = std::getenv("HOME") ? std::getenv("HOME") : "";
    for (const auto& c : cases) {
        if (c.xdg)
            ::setenv("XDG_CONFIG_HOME", c.xdg, 1);
        else
            ::unsetenv("XDG_CONFIG_HOME");
        ::setenv("HOME", c.home, 1);
        EXPECT_EQ(UserFolderFor("a"), c.expected) << (c.xdg ? c.xdg : "(unset)");
    }
    if (hadXdg)
        ::setenv("XDG_CONFIG_HOME", oldXdg.c_str(), 1);
    else
        ::unsetenv("XDG_CONFIG_HOME");
    ::setenv("HOME", oldHome.c_str(), 1);
}

TEST(Folders, DecidedOnceForAllThreads) {
    std::vector<std::future<std::string>> answers;
    // Eight threads ask at once while the main thread asks too; every answer must be the same
    // string.
    for (int i = 0; i < 8; ++i)
        answers.push_back(std::async(std::launch::async, [] { return DataFolder(); }));
    const std::string first = DataFolder();
    for (auto& answer : answers)
        EXPECT_EQ(answer.get(), first);
    ASSERT_FALSE(first.empty());
    // The derived paths below are formed by appending a file name directly, which relies on this
    // trailing slash.
    EXPECT_EQ(first.back(), '/');
    EXPECT_EQ(ProfileFilePath(), first + "korvex.ini");
    EXPECT_EQ(MainSettingsPath(), first + "platform_tests.ini");
    EXPECT_EQ(TranslationFilePath(), first + "platform_tests.sil");
}
