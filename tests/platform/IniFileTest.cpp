// INI file: case-insensitive names, BOM and line-break variants, lossless keeping of foreign sections,
// integer and boolean reading, and the atomic replace on save.
#include "IniFile.h"
#include "FileSizeLimit.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <sys/stat.h>

namespace fs = std::filesystem;
using platform::IniFile;

namespace {

// The byte order mark that the tests put before some inputs, and that they expect at the start of
// every file Save writes.
const std::string kBom = "\xEF\xBB\xBF";

// Each test gets its own new temporary folder, and test.ini lives inside it. The members are set
// up in the order they are declared, so temp must stay above folder and path, or Path() would be
// read from a TempFolder that has not been built yet.
class IniFileTest : public ::testing::Test {
protected:
    void write(const std::string& text) const { TempFolder::Write(path, text); }
    std::string read() const { return TempFolder::Read(path); }
    // Counts the entries in the test folder. The save tests use it to prove that Save leaves no
    // temporary file behind.
    size_t fileCount() const {
        return static_cast<size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
    }

    TempFolder temp;
    std::string folder = temp.Path();
    std::string path = folder + "test.ini";
};

// Puts lineBreak in place of each '\n', so "a\nb" with "\r\n" becomes "a\r\nb". This lets one body
// be tested with LF and with CR LF line ends.
std::string withBreaks(const std::string& text, const std::string& lineBreak) {
    std::string out;
    for (char c : text) {
        if (c == '\n')
            out += lineBreak;
        else
            out += c;
    }
    return out;
}

} // namespace

// Two BOM choices times two line-break styles give four files. Names must match in any letter
// case, and the spaces around " Ünïcode value " are dropped. ReadSections keeps the spelling found
// in the file, so "mAiN" shows that the BOM never becomes part of the first header.
TEST_F(IniFileTest, ReadsEveryEncodingAndLetterCase) {
    // Each variant of the same content: with or without BOM, CR LF or LF, names in odd letter case.
    const std::string body = "[mAiN]\nTOP=12\nname = Ünïcode value \n\n[sound]\nsamplerate=16000\n";
    for (const std::string& bom : {std::string(), kBom}) {
        for (const std::string& lineBreak : {std::string("\n"), std::string("\r\n")}) {
            SCOPED_TRACE("bom=" + std::to_string(bom.size()) +
                         " crlf=" + std::to_string(lineBreak.size() == 2));
            write(bom + withBreaks(body, lineBreak));
            IniFile ini(path);
            EXPECT_EQ(ini.ReadInteger("Main", "Top", 0), 12);
            EXPECT_EQ(ini.ReadInteger("MAIN", "top", 0), 12);
            EXPECT_EQ(ini.ReadString("main", "NAME"), "Ünïcode value");
            EXPECT_EQ(ini.ReadInteger("Sound", "SampleRate", 0), 16000);
            EXPECT_TRUE(ini.SectionExists("SOUND"));
            EXPECT_TRUE(ini.ValueExists("Sound", "SAMPLERATE"));
            EXPECT_FALSE(ini.ValueExists("Sound", "Missing"));
            EXPECT_EQ(ini.ReadSections(), (std::vector<std::string>{"mAiN", "sound"}));
        }
    }
}

// The input has no BOM, yet the saved text must start with one. Each foreign section must appear
// unchanged in the file's own line-break style. Width goes right after Left, ahead of the blank
// line that ends [Main].
TEST_F(IniFileTest, ForeignSectionsSurviveSaveByteForByte) {
    // Sections the writer does not own, holding invalid UTF-8, keep every byte and their order.
    const std::string other = "[Other]\nkey\xFF=val\xC3 \xFE\xFE\nsecond=\xE2\x82\n";
    const std::string forwards = "[Forwards]\nNumber1=0301234\n";
    for (const std::string& lineBreak : {std::string("\n"), std::string("\r\n")}) {
        SCOPED_TRACE("crlf=" + std::to_string(lineBreak.size() == 2));
        write(withBreaks("[Main]\nTop=1\nLeft=2\n\n" + other + "\n" + forwards, lineBreak));
        IniFile ini(path);
        ini.WriteInteger("MAIN", "TOP", 7);
        ini.WriteInteger("Main", "Width", 640);
        ASSERT_TRUE(ini.Save());

        std::string text = read();
        EXPECT_EQ(text.substr(0, 3), kBom);
        for (const auto& section : {other, forwards})
            EXPECT_NE(text.find(withBreaks(section, lineBreak)), std::string::npos) << text;
        // The existing key keeps its spelling and place; the new one goes last.
        EXPECT_NE(text.find(withBreaks("[Main]\nTop=7\nLeft=2\nWidth=640\n", lineBreak)), std::string::npos)
            << text;
        IniFile again(path);
        // The key is matched without regard to letter case, while the 0xFF byte in it and the
        // invalid bytes in the value come back unchanged.
        EXPECT_EQ(again.ReadString("other", "KEY\xFF"), "val\xC3 \xFE\xFE");
        EXPECT_EQ(again.ReadSections(), (std::vector<std::string>{"Main", "Other", "Forwards"}));
        EXPECT_EQ(again.ReadSection("Main"), (std::vector<std::string>{"Top", "Left", "Width"}));
    }
}

// "[A]" and "[a]" read as one section, so z shows under A. A repeated key reads its first value,
// which is why x gives 1 and not 2.
TEST_F(IniFileTest, RepeatedKeysReadFirstAndSurvive) {
    write("[A]\nx=1\ny=5\nX=2\n[Other]\nk=a\nk=b\n[a]\nz=3\n");
    IniFile ini(path);
    EXPECT_EQ(ini.ReadInteger("A", "x", 0), 1);
    EXPECT_EQ(ini.ReadSection("A"), (std::vector<std::string>{"x", "y", "z"}));
    ini.WriteInteger("A", "y", 6);
    ASSERT_TRUE(ini.Save());
    // A save keeps repeats in sections that are not written to, here both k lines in [Other].
    EXPECT_NE(read().find("[Other]\nk=a\nk=b\n"), std::string::npos) << read();
    ini.WriteInteger("a", "X", 9); // one key in place of all its repeats, where and as the first stood
    ASSERT_TRUE(ini.Save());
    // z=3 now follows y=6 under [A].
    EXPECT_NE(read().find("[A]\nx=9\ny=6\nz=3\n"), std::string::npos) << read();
}

TEST_F(IniFileTest, IntegersAndBooleans) {
    // Spaces around a number are allowed. "0x1F" and "$10" read as hex, giving 31 and 16. Text, an
    // empty value, trailing junk ("12abc") and 99999999999, which is too large for an int, all
    // give the default -1.
    write("[S]\na=42\nb= -7 \nc=0x1F\nd=$10\ne=abc\nf=\ng=12abc\nh=99999999999\ni=2\nj=0\n");
    IniFile ini(path);
    const std::pair<const char*, int> integers[] = {{"a", 42}, {"b", -7}, {"c", 31},   {"d", 16},
                                                    {"e", -1}, {"f", -1}, {"g", -1},   {"h", -1},
                                                    {"i", 2},  {"j", 0},  {"none", -1}};
    for (auto [key, expected] : integers)
        EXPECT_EQ(ini.ReadInteger("S", key, -1), expected) << key;
    EXPECT_TRUE(ini.ReadBool("S", "i", false)); // any non-zero number is true
    EXPECT_FALSE(ini.ReadBool("S", "j", true));
    EXPECT_TRUE(ini.ReadBool("S", "e", true)); // not a number: the default
    EXPECT_FALSE(ini.ReadBool("S", "none", false));

    // Booleans are written as 1 and 0, the same form ReadBool reads back.
    ini.WriteBool("S", "on", true);
    ini.WriteBool("S", "off", false);
    ASSERT_TRUE(ini.Save());
    std::string text = read();
    EXPECT_NE(text.find("on=1\n"), std::string::npos);
    EXPECT_NE(text.find("off=0\n"), std::string::npos);
}

// Load fails on a missing file but still records the path, so Save creates the file. A new file
// holds the BOM, LF line ends, and owner read and write only (0600), since it may hold a password.
TEST_F(IniFileTest, MissingFileReadsEmptyAndIsCreatedPrivate) {
    IniFile ini;
    EXPECT_FALSE(ini.Load(path));
    EXPECT_EQ(ini.Path(), path);
    EXPECT_TRUE(ini.ReadSections().empty());
    EXPECT_EQ(ini.ReadString("Main", "X", "dflt"), "dflt");
    ini.WriteString("Main", "Password", "0A1B");
    ASSERT_TRUE(ini.Save());
    EXPECT_EQ(read(), kBom + "[Main]\nPassword=0A1B\n");
    EXPECT_EQ(fs::status(path).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
}

// A folder, a named pipe and a missing file each make Load fail and leave no sections behind.
TEST_F(IniFileTest, UnreadablePathsReadEmpty) {
    fs::create_directories(folder + "dir.ini");
    ASSERT_EQ(::mkfifo((folder + "pipe.ini").c_str(), 0600), 0); // would block a plain read
    for (const char* name : {"missing.ini", "dir.ini", "pipe.ini"}) {
        IniFile ini;
        EXPECT_FALSE(ini.Load(folder + name)) << name;
        EXPECT_TRUE(ini.ReadSections().empty()) << name;
    }
}

// Saving through a symbolic link must change the target, keep the link, and keep the target's 0644
// mode. Exactly two entries, test.ini and link.ini, prove that no temporary file is left.
TEST_F(IniFileTest, SaveKeepsModeAndFollowsSymlink) {
    write("[A]\nx=1\n");
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                              fs::perms::others_read);
    fs::path link = folder + "link.ini";
    fs::create_symlink(path, link);
    IniFile ini(link.string());
    ini.WriteInteger("A", "x", 2);
    ASSERT_TRUE(ini.Save());
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(IniFile(path).ReadInteger("A", "x", 0), 2);
    EXPECT_EQ(fs::status(path).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                  fs::perms::others_read);
    EXPECT_EQ(fileCount(), 2u);
}

TEST_F(IniFileTest, FailedWriteLeavesOldFileAndNoTemporary) {
    const std::string original = "[A]\nx=1\n";
    write(original);
    IniFile ini(path);
    // 64 KiB of text is well past the 4096-byte limit, so the save cannot finish.
    ini.WriteString("A", "big", std::string(64 * 1024, 'z'));

    bool saved;
    {
        // The limit lasts only inside these braces, so the checks below run without it.
        FileSizeLimit fullDisk(4096); // the write fails part way
        saved = ini.Save();
    }

    EXPECT_FALSE(saved);
    // The old file must be left byte for byte, and fileCount shows that the partly written
    // temporary file was removed.
    EXPECT_EQ(read(), original);
    EXPECT_EQ(fileCount(), 1u);

    // SaveAs does not create a missing parent folder.
    EXPECT_FALSE(ini.SaveAs(folder + "missing/x.ini"));
    EXPECT_FALSE(ini.SaveAs(folder)); // a folder is not replaced
}

// Each CR and LF in a value reads back as a space, which is why there are two spaces per CR LF.
// Names that hold '=', ']', line breaks, padding, or that start with ';' or '#' still read back
// under the exact name written. Spaces around a value are dropped.
TEST_F(IniFileTest, WrittenTextCannotForgeLines) {
    // Any name or value a caller writes reads back under the same name, and forges nothing.
    struct Entry {
        std::string section, key, value, readBack;
    };
    const Entry entries[] = {
        {"Main", "User", "a\r\n[Evil]\r\nDebugEnabled=1", "a  [Evil]  DebugEnabled=1"},
        {"Main", "Name=x\n[K", "v", "v"},
        {"Sec]\n[Other", "k", "w", "w"},
        {" Profile [Home] ", " ;key ", " padded ", "padded"},
        {"Main", "#hash", "h", "h"},
    };
    IniFile ini(path);
    for (const auto& e : entries)
        ini.WriteString(e.section, e.key, e.value);
    // A key that is only spaces is not written. Main therefore holds three keys, and the file
    // holds three sections: Main, "Sec]\n[Other" and " Profile [Home] ".
    ini.WriteString("Main", "  ", "nothing to write under an empty name");
    ASSERT_TRUE(ini.Save());
    IniFile again(path);
    EXPECT_EQ(again.ReadSections().size(), 3u);
    EXPECT_FALSE(again.SectionExists("Evil"));
    EXPECT_FALSE(again.SectionExists("Other"));
    EXPECT_EQ(again.ReadSection("Main").size(), 3u);
    for (const auto& e : entries) {
        EXPECT_TRUE(again.ValueExists(e.section, e.key)) << e.key;
        EXPECT_EQ(again.ReadString(e.section, e.key), e.readBack) << e.key;
    }
}

// An unclosed header and the junk after it start no section, so their keys stay where they are.
// After a BOM, "[Main" gives the unnamed section "". A second BOM, or a BOM at the start of a key,
// is read as plain text.
TEST_F(IniFileTest, MalformedLinesKeepNamesOnOneLine) {
    // Lines the parser cannot place must not leak into a name and come back as forged lines.
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> sections;
    };
    const Case cases[] = {
        {"unclosed section", "[A]\nx=1\n[broken\njunk\ny=2\n[B]\nz=3\n", {"A", "B"}},
        {"unclosed after BOM", kBom + "[Main\r\nTop=1\r\n[Sound]\r\nq=2\r\n", {"", "Sound"}},
        {"second BOM then unclosed", kBom + kBom + "[Main\nTop=1\n", {""}},
        {"key starting with a BOM", "junk\n" + kBom + "[k]=v\n[A]\nx=1\n", {"", "A"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        IniFile ini;
        ini.SetText(c.text);
        EXPECT_EQ(ini.ReadSections(), c.sections);
        IniFile again;
        // Writing the text and reading it again must give the same sections and keys, and no
        // section name may hold CR or LF.
        again.SetText(ini.Text());
        EXPECT_EQ(again.ReadSections(), c.sections);
        for (const auto& section : again.ReadSections()) {
            EXPECT_EQ(section.find_first_of("\r\n"), std::string::npos) << section;
            EXPECT_EQ(again.ReadSection(section), ini.ReadSection(section)) << section;
        }
    }
}

TEST_F(IniFileTest, FileWithNulIsNeverWrittenBack) {
    // Text after a NUL byte cannot be kept, so saving would cut the user's file short.
    const std::string original = std::string("[A]\nx=1\n\0[B]\ny=2\n", 18);
    write(original);
    IniFile ini(path);
    // The text before the NUL still reads normally; only saving is refused.
    EXPECT_EQ(ini.ReadInteger("A", "x", 0), 1);
    ini.WriteInteger("A", "x", 5);
    EXPECT_FALSE(ini.Save());
    EXPECT_EQ(read(), original);
}

TEST_F(IniFileTest, EraseAndDelete) {
    write("[A]\nx=1\ny=2\n[B]\nz=3\n");
    IniFile ini(path);
    // Both calls use a letter case different from the file, so deleting and erasing match names
    // the same way reading does.
    ini.DeleteKey("a", "X");
    ini.EraseSection("b");
    EXPECT_EQ(ini.ReadSection("A"), std::vector<std::string>{"y"});
    EXPECT_FALSE(ini.SectionExists("B"));
    // The moved-to object keeps the content, here y=2 in A.
    IniFile moved = std::move(ini);
    EXPECT_EQ(moved.ReadInteger("A", "y", 0), 2);
}
