// Call-link registration in a temporary XDG home: register, test, unregister, and the user's other
// associations left alone.
#include "CallLinks.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

using namespace mainform;

namespace {

// Reads a whole file into a string; a missing file gives an empty string.
std::string readAll(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Creates the parent folders first, since an ofstream does not make them.
void writeAll(const std::string& path, const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path) << text;
}

// home is declared first, so its folder exists when homes and links are built from its paths; the
// program path holds a space, which the Exec line has to quote. Everything goes with the temporary
// folder when the test ends.
struct CallLinksTest : ::testing::Test {
    QTemporaryDir home;
    TXdgHomes homes{home.filePath("data").toStdString(), home.filePath("config").toStdString()};
    TCallLinks links{homes, "/opt/call wright/callwright", "callwright"};
};

} // namespace

TEST_F(CallLinksTest, RoundTripKeepsTheUsersOtherAssociations) {
    // The seeded file holds another program's association, which must come through untouched, and
    // a sip default that already names this entry ahead of old.desktop.
    writeAll(links.MimeAppsPath(), "[Added Associations]\ntext/html=firefox.desktop;\n\n"
                                   "[Default Applications]\ntext/html=firefox.desktop\n"
                                   "x-scheme-handler/sip=callwright-calllinks.desktop;old.desktop;\n");
    for (const auto& scheme : CallLinkSchemes())
        EXPECT_FALSE(links.IsRegistered(scheme)) << scheme; // no desktop entry yet

    for (const auto& scheme : CallLinkSchemes())
        ASSERT_TRUE(links.Register(scheme)) << scheme;
    for (const auto& scheme : CallLinkSchemes())
        EXPECT_TRUE(links.IsRegistered(scheme)) << scheme;
    std::string mimeApps = readAll(links.MimeAppsPath());
    EXPECT_NE(mimeApps.find("x-scheme-handler/callto=callwright-calllinks.desktop;\n"), std::string::npos);
    EXPECT_NE(mimeApps.find("x-scheme-handler/tel=callwright-calllinks.desktop;\n"), std::string::npos);
    EXPECT_EQ(mimeApps.find("old.desktop"), std::string::npos); // our registration is the default now
    std::string entry = readAll(links.DesktopFilePath());
    EXPECT_NE(entry.find("Exec=\"/opt/call wright/callwright\" %u\n"), std::string::npos);
    EXPECT_NE(entry.find("MimeType=x-scheme-handler/callto;x-scheme-handler/sip;x-scheme-handler/tel;"),
              std::string::npos);

    // The desktop entry lists all three schemes and is removed only once the last of them is
    // unregistered; the final file is the seeded one with its sip line gone.
    EXPECT_TRUE(links.Unregister("callto"));
    EXPECT_FALSE(links.IsRegistered("callto"));
    EXPECT_TRUE(links.IsRegistered("sip"));
    EXPECT_TRUE(std::filesystem::exists(links.DesktopFilePath())); // still serves sip and tel
    EXPECT_TRUE(links.Unregister("sip"));
    EXPECT_TRUE(links.Unregister("tel"));
    EXPECT_FALSE(std::filesystem::exists(links.DesktopFilePath()));
    EXPECT_EQ(readAll(links.MimeAppsPath()), "[Added Associations]\ntext/html=firefox.desktop;\n\n"
                                             "[Default Applications]\ntext/html=firefox.desktop\n");
}

TEST_F(CallLinksTest, AnotherProgramsRegistrationIsNotOursToRemove) {
    // A default naming another entry is left as it is: Unregister fails and the file stays the
    // same, byte for byte.
    writeAll(links.MimeAppsPath(), "[Default Applications]\nx-scheme-handler/sip=linphone.desktop\n");
    EXPECT_FALSE(links.IsRegistered("sip"));
    EXPECT_FALSE(links.Unregister("sip"));
    EXPECT_EQ(readAll(links.MimeAppsPath()),
              "[Default Applications]\nx-scheme-handler/sip=linphone.desktop\n");

    // A copy of the program elsewhere does not count as this one.
    ASSERT_TRUE(links.Register("sip"));
    // Same entry name but a different program path, so it does not count the registration made by
    // links as its own and may not remove it.
    TCallLinks moved(homes, "/usr/local/bin/callwright", "callwright");
    EXPECT_FALSE(moved.IsRegistered("sip"));
    EXPECT_FALSE(moved.Unregister("sip"));
    EXPECT_TRUE(links.IsRegistered("sip"));
}

TEST_F(CallLinksTest, CreatesMissingFilesAndFolders) {
    // With no file or folder there, registering creates both and writes only the section holding
    // the new line.
    ASSERT_TRUE(links.Register("tel"));
    EXPECT_EQ(readAll(links.MimeAppsPath()),
              "[Default Applications]\nx-scheme-handler/tel=callwright-calllinks.desktop;\n");
}

TEST(CallLinksExec, QuotesReservedCharactersAndPercent) {
    TXdgHomes homes{"/d", "/c"};
    // A plain path stays unquoted; a percent sign is doubled, so /x/100%/cw becomes /x/100%%/cw
    // before the %u.
    EXPECT_EQ(TCallLinks(homes, "/usr/bin/callwright", "callwright").ExecLine(), "/usr/bin/callwright %u");
    EXPECT_EQ(TCallLinks(homes, "/x/100%/cw", "cw").ExecLine(), "/x/100%%/cw %u");
    // "$" gets the quote-level backslash, which the string level then doubles.
    EXPECT_EQ(TCallLinks(homes, "/x/a$b/cw", "cw").ExecLine(), "\"/x/a\\\\$b/cw\" %u");
}
