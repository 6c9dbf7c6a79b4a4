// The profile file: every key read and written, defaults and clamping, the selected-profile repair,
// sort orders, and writes that keep the user's data and the file private.
#include "ProfileFile.h"

#include "EveryKeyChanged.h"
#include "PasswordScrambler.h"
#include "TempProfileFile.h"

using namespace profiles;
using namespace std::string_literals;
using platform::IniFile;

using ProfileFile = TempProfileFile;

// Writes one profile and points the selection at it, then saves and reads it back two ways:
// through a fresh IniFile of the saved path, and through the read-only path that
// ReadSelectedProfile takes. The selection lives in a key named like its own section.
TEST_F(ProfileFile, EveryKeyRoundTripsAndTheDriverReadsTheSameValues) {
    const TProfile written = EveryKeyChanged();
    TProfileFile file(path);
    file.Ini().WriteString(SelectionSection, SelectionSection, written.Name);
    WriteProfile(file.Ini(), written.Name, written);
    ASSERT_TRUE(file.Save());

    // A new IniFile reads from disk, so this proves the values survive the save and are not just
    // held in memory.
    EXPECT_EQ(ReadProfile(IniFile(path), written.Name), written);
    // The driver's path: the selected profile, read without writing.
    const std::string before = Read();
    // ReadSelectedProfile returns an optional; it is empty only when nothing can be read, so the
    // assert guards the dereferences that follow.
    const auto driverView = ReadSelectedProfile(path);
    ASSERT_TRUE(driverView);
    EXPECT_EQ(*driverView, written);
    // The auth name contains a '|' even though '|' also separates user and auth name in the stored
    // UserName key, so only the first bar may split.
    EXPECT_EQ(driverView->AuthUser(), "auth|with bar");
    // The file is compared with its bytes from before the read, proving that the read path never
    // writes.
    EXPECT_EQ(Read(), before);
    // rfind with position 0 matches only at the very start of the file.
    EXPECT_EQ(Read().rfind("\xEF\xBB\xBF", 0), 0u) << "UTF-8 with a byte-order mark";
    EXPECT_EQ(Read().find("Pässwört"), std::string::npos) << "password stored in clear";
}

// A section with no keys must read as a default-constructed TProfile with only Name set; the
// checks after that pin the defaults themselves.
TEST_F(ProfileFile, EmptySectionGivesDefaults) {
    Write("[Profile]\nProfile=Settings\n[Settings]\n");
    TProfile expected;
    expected.Name = "Settings";
    EXPECT_EQ(ReadProfile(IniFile(path), "Settings"), expected);
    EXPECT_EQ(expected.UserName, "Callwright");
    // With the defaults, AuthUser gives the same text as UserName.
    EXPECT_EQ(expected.AuthUser(), "Callwright");
    EXPECT_EQ(FormatCodecs(expected.Codecs), DefaultCodecs);
}

// Each case writes a lone [Settings] section with its keys and reads it under the name "settings",
// so every case also checks that section lookup ignores case. Captureless lambdas convert to the
// plain function pointer in Case.
TEST_F(ProfileFile, ReadTable) {
    struct Case {
        const char* keys;
        void (*check)(const TProfile&);
    };
    // Between them, the cases show these rules. SpeexBandwidth is clamped to 2..24, and text that
    // is not a number gives 15. A negative fallback becomes 0. ConnectionType and Silence values
    // outside their ranges read as UDP and Off. A non-empty PWD wins over the plain Password key
    // even when it decodes to other text. The mailbox default depends on the gateway, and an
    // explicitly empty Mailbox key stays empty.
    const Case cases[] = {
        {"UserName=user7|auth7",
         [](const TProfile& p) {
             EXPECT_EQ(p.UserName, "user7");
             EXPECT_EQ(p.AuthName, "auth7");
         }},
        {"UserName=|a|b",
         [](const TProfile& p) {
             // An empty part before the first bar gives an empty user; later bars stay inside the
             // auth name.
             EXPECT_EQ(p.UserName, "");
             EXPECT_EQ(p.AuthName, "a|b");
         }},
        {"Password=plain", [](const TProfile& p) { EXPECT_EQ(p.Password, "plain"); }},
        {"PWD=\nPassword=plain", [](const TProfile& p) { EXPECT_EQ(p.Password, "plain"); }},
        {"PWD=zz\nPassword=plain", [](const TProfile& p) { EXPECT_NE(p.Password, "plain"); }},
        {"PWD=E", [](const TProfile& p) { EXPECT_EQ(p.Password, ""); }},
        {"SpeexBandwidth=1", [](const TProfile& p) { EXPECT_EQ(p.SpeexBandwidth, 2); }},
        {"SpeexBandwidth=30", [](const TProfile& p) { EXPECT_EQ(p.SpeexBandwidth, 24); }},
        {"SpeexBandwidth=abc", [](const TProfile& p) { EXPECT_EQ(p.SpeexBandwidth, 15); }},
        {"RTPoverSIPFallback=-3", [](const TProfile& p) { EXPECT_EQ(p.RTPoverSIPFallback, 0); }},
        {"ConnectionType=2", [](const TProfile& p) { EXPECT_EQ(p.ConnectionType, TConnectionType::TLS); }},
        {"ConnectionType=3", [](const TProfile& p) { EXPECT_EQ(p.ConnectionType, TConnectionType::UDP); }},
        {"ConnectionType=-1", [](const TProfile& p) { EXPECT_EQ(p.ConnectionType, TConnectionType::UDP); }},
        {"Silence=1", [](const TProfile& p) { EXPECT_EQ(p.Silence, TSilence::VoiceActivity); }},
        {"Silence=7", [](const TProfile& p) { EXPECT_EQ(p.Silence, TSilence::Off); }},
        {"Register=5\nMWI=0\nQoS=x",
         [](const TProfile& p) {
             // 5 counts as true, so any nonzero number does, not just 1.
             EXPECT_TRUE(p.Register);
             EXPECT_FALSE(p.MWI);
             // A value that is not a number reads as true here.
             EXPECT_TRUE(p.QoS);
         }},
        {"Gateway=sip.sipgate.de", [](const TProfile& p) { EXPECT_EQ(p.Mailbox, "50000"); }},
        {"Gateway=sipgate.de|x\nMailbox=", [](const TProfile& p) { EXPECT_EQ(p.Mailbox, ""); }},
        {"Gateway=sip.example.com", [](const TProfile& p) { EXPECT_EQ(p.Mailbox, ""); }},
        {"Codecs=8,-0,999,x",
         [](const TProfile& p) {
             // 8 and -0 stay in front as given; 999 and x do not appear; the other codecs follow,
             // each with a leading minus.
             EXPECT_EQ(FormatCodecs(p.Codecs), "8,-0,-107,-110,-9,-111,-112,-113,-114");
         }},
        {"activationcount=7\nusername=lower",
         [](const TProfile& p) {
             // Key names are matched ignoring case, just as section names are.
             EXPECT_EQ(p.ActivationCount, 7);
             EXPECT_EQ(p.UserName, "lower");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        // The whole file is rewritten for each case, so keys from earlier cases cannot leak into
        // later ones.
        Write(std::string("[Settings]\n") + c.keys + "\n");
        c.check(ReadProfile(IniFile(path), "settings"));
    }
}

// One read, write and save must do all of the following. It moves the plain password to the
// scrambled PWD key and deletes Password. It drops LowBandwidth and stores clamped numbers. It
// keeps the file's ActivationCount, and it sets ResolveDefaultGateway to 1 while UPnP is off. It
// leaves the unknown key and the other section untouched.
TEST_F(ProfileFile, WriteNormalisesAndMigrates) {
    Write("[Settings]\nPWD=\nPassword=plain\nLowBandwidth=1\nSpeexBandwidth=1\nRTPoverSIPFallback=-2\n"
          "ActivationCount=4\nResolveDefaultGateway=0\nCustom=kept\n[Other]\nX=1\n");
    TProfileFile file(path);
    TProfile p = ReadProfile(file.Ini(), "Settings");
    // An auth name of only spaces counts as none: the stored UserName below has no '|' part.
    p.AuthName = "  ";
    p.UserName = "user7";
    p.ActivationCount = 99; // the store's business, never written from a profile
    WriteProfile(file.Ini(), "Settings", p);
    ASSERT_TRUE(file.Save());

    const IniFile ini(path);
    EXPECT_EQ(ini.ReadString("Settings", "UserName"), "user7");
    // PWD was empty in the file, so the value found here can only come from the plain Password
    // key.
    EXPECT_EQ(UnscramblePassword(ini.ReadString("Settings", "PWD")), "plain");
    EXPECT_FALSE(ini.ValueExists("Settings", "Password"));
    EXPECT_FALSE(ini.ValueExists("Settings", "LowBandwidth"));
    EXPECT_EQ(ini.ReadString("Settings", "SpeexBandwidth"), "2");
    EXPECT_EQ(ini.ReadString("Settings", "RTPoverSIPFallback"), "0");
    // The file's 4 survives even though the profile carried 99.
    EXPECT_EQ(ini.ReadString("Settings", "ActivationCount"), "4");
    EXPECT_EQ(ini.ReadString("Settings", "ResolveDefaultGateway"), "1");
    EXPECT_EQ(ini.ReadString("Settings", "Custom"), "kept");
    EXPECT_EQ(ini.ReadString("Other", "X"), "1");

    // With UPnP on the key is left as it is.
    file.Reload();
    // Reload drops the saved state from memory. The 0 is written only in memory, which sets up the
    // UPnP case.
    file.Ini().WriteString("Settings", "ResolveDefaultGateway", "0");
    p.UPnP = true;
    WriteProfile(file.Ini(), "Settings", p);
    // With UPnP on, WriteProfile leaves an existing ResolveDefaultGateway as it is.
    EXPECT_EQ(file.Ini().ReadString("Settings", "ResolveDefaultGateway"), "0");
    WriteProfile(file.Ini(), "Fresh", p);
    // For a new section it writes no such key at all.
    EXPECT_FALSE(file.Ini().ValueExists("Fresh", "ResolveDefaultGateway"));
}

// Each case gives a file, the name SelectedProfileName resolves to, and the key value after
// RepairSelectedProfileName. A stored name that matches a section ignoring case resolves to that
// section's spelling. A missing, empty, deleted or reserved name resolves to the first profile
// section in file order. With no profiles the result is empty.
TEST_F(ProfileFile, SelectedProfileRepair) {
    struct Case {
        const char* file;
        const char* selected;
        const char* storedAfterRepair;
    };
    const Case cases[] = {
        {"[Profile]\nProfile=Home\n[Work]\n[Home]\n", "Home", "Home"},
        {"[Profile]\nProfile=home\n[Work]\n[Home]\n", "Home", "home"}, // names ignore case
        {"[Profile]\nProfile=Deleted\n[Work]\n[Home]\n", "Work", "Work"},
        {"[Profile]\nProfile=\n[Work]\n[Home]\n", "Work", "Work"},
        {"[Profile]\nProfile=PROFILE\n[Work]\n", "Work", "Work"},
        {"[Work]\n[Home]\n[Profile]\n", "Work", "Work"},
        {"[Home]\n", "Home", "Home"},
        {"[Profile]\nProfile=Gone\n", "", "Gone"},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        Write(c.file);
        EXPECT_EQ(SelectedProfileName(IniFile(path)), c.selected);
        EXPECT_EQ(Read(), c.file) << "reading alone never writes";
        TProfileFile file(path);
        EXPECT_EQ(file.RepairSelectedProfileName(), c.selected);
        // The stored text is left as it was when it already matched a section ignoring case, or
        // when there is no profile to point to. Otherwise it now holds the resolved name, even in
        // a file that had no selection section.
        EXPECT_EQ(IniFile(path).ReadString("Profile", "Profile"), c.storedAfterRepair);
    }
}

// Unsorted keeps file order without the selection section. ByUseCount orders by ActivationCount,
// highest first.
TEST_F(ProfileFile, SortOrders) {
    Write(
        "[b]\nActivationCount=1\n[Profile]\nProfile=b\n[B]\n[a]\nActivationCount=3\n[c]\nActivationCount=3\n"
        "[d]\nActivationCount=x\n");
    // "b" and "B" are one section to the file, so the second header adds nothing.
    const IniFile ini(path);
    // Each call fetches a fresh name list, so one sort never feeds the next.
    const auto sorted = [&](TProfilesSort order) {
        auto names = ProfileNames(ini);
        SortProfileNames(ini, names, order);
        return names;
    };
    using V = std::vector<std::string>;
    EXPECT_EQ(sorted(TProfilesSort::Unsorted), (V{"b", "a", "c", "d"}));
    // a and c tie at 3 and keep their file order; d's unreadable count sorts below b's 1.
    EXPECT_EQ(sorted(TProfilesSort::ByUseCount), (V{"a", "c", "b", "d"}));
    // In byte order, upper case and '_' come before lower case, and the multi-byte UTF-8 'Ä' comes
    // after all ASCII.
    Write("[b]\n[B2]\n[a]\n[Ä]\n[_]\n");
    auto names = ProfileNames(IniFile(path));
    SortProfileNames(IniFile(path), names, TProfilesSort::ByName);
    EXPECT_EQ(names, (V{"B2", "_", "a", "b", "Ä"})) << "ordinal, case-sensitive";
    EXPECT_EQ(ProfilesSortFromInt(7), TProfilesSort::ByUseCount);
    // 7 lies past the known orders and reads as ByUseCount, while -1 reads as Unsorted.
    EXPECT_EQ(ProfilesSortFromInt(-1), TProfilesSort::Unsorted);
    EXPECT_EQ(ProfilesSortFromInt(1), TProfilesSort::ByName);
}

// A valid name is non-empty and is not the selection section's name in any case. It has no leading
// or trailing space and contains no bracket or line break. Inner spaces and non-ASCII letters are
// allowed.
TEST_F(ProfileFile, ProfileNames) {
    const std::pair<const char*, bool> names[] = {
        {"Settings", true}, {"Büro 2", true}, {"", false},    {"Profile", false}, {"pRoFiLe", false},
        {" x", false},      {"x ", false},    {"a]b", false}, {"[a", false},      {"a\nb", false},
    };
    for (const auto& [name, valid] : names)
        EXPECT_EQ(IsValidProfileName(name), valid) << name;
}

TEST_F(ProfileFile, NewFileIsPrivateAndAnOpenOneIsMadePrivate) {
    TProfileFile file(path);
    WriteProfile(file.Ini(), "Settings", EveryKeyChanged());
    ASSERT_TRUE(file.Save());
    // A file that Save creates is readable and writable by its owner only.
    EXPECT_EQ(Mode(), 0600u);

    // Another tool widening the mode must not stick: the next Save narrows it again.
    ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
    file.Reload();
    ASSERT_TRUE(file.Save());
    EXPECT_EQ(Mode(), 0600u);

    // A missing data folder is created, private as well.
    TProfileFile nested(folder + "/data/korvex.ini");
    // Save creates the missing parent folder.
    ASSERT_TRUE(nested.Save());
    struct stat info {};
    ASSERT_EQ(::stat((folder + "/data").c_str(), &info), 0);
    // Only the permission bits are compared; st_mode also holds the file type.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST_F(ProfileFile, UnreadableFileIsNeverReplaced) {
    // A NUL byte cannot be kept by the parser; a folder in place of the file cannot be read at all.
    const std::string broken = "[Settings]\nUserName=a\0b\n[Other]\nX=1\n"s;
    Write(broken);
    TProfileFile file(path);
    WriteProfile(file.Ini(), "Settings", TProfile{});
    // A file the parser could not keep whole is never overwritten; the bytes below are still the
    // originals.
    EXPECT_FALSE(file.Save());
    EXPECT_EQ(Read(), broken);

    std::filesystem::remove(path);
    std::filesystem::create_directory(path);
    TProfileFile folderInstead(path);
    // With a folder at the path, each operation fails instead of replacing it, and the selected
    // profile reads as an empty optional.
    EXPECT_FALSE(folderInstead.Save());
    EXPECT_FALSE(folderInstead.RenameSection("Settings", "New"));
    EXPECT_FALSE(ReadSelectedProfile(path));
    EXPECT_TRUE(std::filesystem::is_directory(path));
}

// RenameSection edits only the header text in place, keeping the BOM, CRLF endings, comments and
// section order. A target taken ignoring case, a missing source, a reserved name or an invalid
// name is refused, and the file is left untouched.
TEST_F(ProfileFile, RenameSectionKeepsPlaceAndContent) {
    const std::string original =
        "\xEF\xBB\xBF[Old]\r\nA=1\r\n; note\r\n[Profile]\r\nProfile=Old\r\n[Other]\r\nB=2\r\n";
    Write(original);
    TProfileFile file(path);
    EXPECT_FALSE(file.RenameSection("Old", "other")) << "another section has that name";
    EXPECT_FALSE(file.RenameSection("Missing", "New"));
    EXPECT_FALSE(file.RenameSection("Old", "Profile"));
    EXPECT_FALSE(file.RenameSection("Old", "a]b"));
    EXPECT_EQ(Read(), original);
    // The source is matched ignoring case.
    ASSERT_TRUE(file.RenameSection("old", "Neu"));
    std::string expected = original;
    // Offset 3 skips the three BOM bytes, and 5 is the length of "[Old]".
    expected.replace(3, 5, "[Neu]");
    // The rename reaches the disk at once, with no separate Save.
    EXPECT_EQ(Read(), expected);
    EXPECT_EQ(file.Ini().ReadString("Neu", "A"), "1");
    // A rename that changes only the case is allowed, though the target equals the source when
    // case is ignored.
    ASSERT_TRUE(file.RenameSection("Neu", "NEU")) << "a change of case only";
}
