// Call-link parsing and the InterProcess key of the main settings file.
#include "HandOver.h"

#include "IniFile.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fstream>

using mainform::NumberFromLink;

// The scheme matches in any case. A "//" after the colon and one trailing "/" are dropped, outer
// whitespace is trimmed and inner spaces stay. A sip address keeps its host and port.
TEST(NumberFromLink, DialsTheNumberOfACallLink) {
    const std::pair<const char*, const char*> cases[] = {
        {"callto:123", "123"},
        {"callto://123/", "123"},
        {"tel:123", "123"},
        {"  callto://+49 30 1234/ \t", "+49 30 1234"},
        {"sip:bob@example.org", "bob@example.org"},
        {"sip:bob@127.0.0.1:5062", "bob@127.0.0.1:5062"},
        {"callto://123//", "123/"}, // only one trailing "/" goes
        {"CALLTO:555", "555"},
    };
    // ASSERT stops at the first case with no value, because dereferencing an empty optional would
    // be invalid.
    for (auto [text, number] : cases) {
        auto result = NumberFromLink(text);
        ASSERT_TRUE(result.has_value()) << text;
        EXPECT_EQ(*result, number) << text;
    }
}

TEST(NumberFromLink, TextWithoutColonOrNumberNeverDials) {
    for (const char* text : {"123", "/MINIMIZE", "/wizard", "", "   ", "callto:", "callto://", "callto:///"})
        EXPECT_FALSE(NumberFromLink(text).has_value()) << '"' << text << '"';
}

// The link is stored under Main/InterProcess. Taking it returns the value, removes only that key
// and leaves the other sections untouched; a second take finds nothing.
TEST(HandOver, RoundTripRemovesTheKeyAndKeepsTheRest) {
    QTemporaryDir dir;
    std::string path = dir.filePath("callwright.ini").toStdString();
    {
        platform::IniFile ini;
        ini.WriteString("Main", "AutoRestore", "0");
        ini.WriteString("Sound", "SampleRate", "8000");
        ASSERT_TRUE(ini.SaveAs(path));
    }
    ASSERT_TRUE(mainform::WriteHandOver(path, "callto://123/"));
    EXPECT_EQ(platform::IniFile(path).ReadString("Main", "InterProcess"), "callto://123/");

    EXPECT_EQ(mainform::TakeHandOver(path), "callto://123/");
    platform::IniFile after(path);
    EXPECT_FALSE(after.ValueExists("Main", "InterProcess"));
    EXPECT_EQ(after.ReadString("Main", "AutoRestore"), "0");
    EXPECT_EQ(after.ReadString("Sound", "SampleRate"), "8000");
    EXPECT_EQ(mainform::TakeHandOver(path), ""); // taken once only
}

// A missing file yields "" and is not created. Writing into a folder that does not exist returns
// false.
TEST(HandOver, MissingOrUnwritableFileIsIgnored) {
    QTemporaryDir dir;
    EXPECT_EQ(mainform::TakeHandOver(dir.filePath("absent.ini").toStdString()), "");
    EXPECT_FALSE(QFile::exists(dir.filePath("absent.ini")));
    EXPECT_FALSE(mainform::WriteHandOver(dir.filePath("no/such/folder/x.ini").toStdString(), "tel:1"));
}

// Non-ASCII text must come back byte for byte.
TEST(HandOver, KeepsUtf8Text) {
    QTemporaryDir dir;
    std::string path = dir.filePath("callwright.ini").toStdString();
    ASSERT_TRUE(mainform::WriteHandOver(path, "sip:jürgen@example.org"));
    EXPECT_EQ(mainform::TakeHandOver(path), "sip:jürgen@example.org");
}
