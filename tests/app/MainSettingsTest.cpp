// Main settings: defaults of a fresh file, write order, range corrections, the number history,
// the scrambled password and a full round trip that keeps everything else in the file.
#include "MainSettings.h"

#include "IniFile.h"
#include "PasswordScrambler.h"

#include "../platform/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <optional>

using app::TMainSettings;
using platform::IniFile;

namespace {

// One entry of the settings file; the defaulted comparison lets whole vectors of entries be
// compared with EXPECT_EQ.
struct KeyValue {
    std::string section, key, value;
    bool operator==(const KeyValue&) const = default;
};

// Gives failing expectations a readable "[section] key=value" line.
std::ostream& operator<<(std::ostream& out, const KeyValue& kv) {
    return out << "[" << kv.section << "] " << kv.key << "=" << kv.value;
}

// Reads every section and every key in the order the file yields them, so comparing with freshFile
// checks the write order as well as the values.
std::vector<KeyValue> contents(const std::string& path) {
    IniFile ini(path);
    std::vector<KeyValue> all;
    for (const auto& section : ini.ReadSections())
        for (const auto& key : ini.ReadSection(section))
            all.push_back({section, key, ini.ReadString(section, key)});
    return all;
}

// Every key the program writes, in writing order, with the value of a fresh file.
std::vector<KeyValue> freshFile() {
    // The fixed keys up to GCPassword come first (20 entries). Language is 5 because the fixture
    // pins a French locale, and LanguageFromLocale maps "fr_CA" to 5.
    std::vector<KeyValue> main = {{"Main", "Top", "100"},
                                  {"Main", "Left", "100"},
                                  {"Main", "Height", "540"},
                                  {"Main", "Width", "560"},
                                  {"Main", "AutoRestore", "1"},
                                  {"Main", "ShowPages", "1"},
                                  {"Main", "PageIndex", "0"},
                                  {"Main", "AutoAnswer", "0"},
                                  {"Main", "SaveAutoAnswerDontAskAgain", "0"},
                                  {"Main", "CloseDontAskAgain", "0"},
                                  {"Main", "AutoAnswerTimeout", "0"},
                                  {"Main", "Beep", "0"},
                                  {"Main", "Anonymous", "0"},
                                  {"Main", "CallWaiting", "1"},
                                  {"Main", "RegisterRequestRecipient", "1"},
                                  {"Main", "DebugEnabled", "1"},
                                  {"Main", "DebugToFile", "0"},
                                  {"Main", "GoogleContacts", "0"},
                                  {"Main", "GCUsername", ""},
                                  {"Main", "GCPassword", ""}};
    // Number1 to Number16 sit between GCPassword and Language and are present even with an empty
    // history, giving 20 + 16 + 35 = 71 entries in all.
    for (int i = 1; i <= 16; ++i)
        main.push_back({"Main", "Number" + std::to_string(i), ""});
    const std::vector<KeyValue> rest = {{"Main", "Language", "5"},
                                        {"Main", "DisableFeatures", "0"},
                                        {"Main", "UseHotkey", "0"},
                                        {"Main", "HotkeyConnect", "32801"},
                                        {"Main", "HotkeyDisconnect", "32802"},
                                        {"Main", "AlternateKeyMapping", "0"},
                                        {"Main", "Conferenced", "0"},
                                        {"Main", "ShowSystray", "0"},
                                        {"Main", "HideTaskbarIcon", "1"},
                                        {"Main", "DisableLateDisconnect", "0"},
                                        {"Main", "DisableDesktopAlert", "0"},
                                        {"Main", "ShowMessages", "0"},
                                        {"Main", "ShowDebug", "0"},
                                        {"Main", "ProfilesSort", "0"},
                                        {"Main", "LogSortCol", "1"},
                                        {"Main", "LogSortKey", "2"},
                                        {"Main", "LogSortUp", "0"},
                                        {"Main", "BookSortCol", "1"},
                                        {"Main", "BookSortKey", "0"},
                                        {"Main", "BookSortUp", "1"},
                                        {"Main", "GContactsSortCol", "1"},
                                        {"Main", "GContactsSortKey", "0"},
                                        {"Main", "GContactsSortUp", "1"},
                                        {"Main", "ToolbarText", "0"},
                                        {"Main", "CheckSSE", "1"},
                                        {"Main", "IgnoreHIDRing", "0"},
                                        {"Sound", "WaveIn", ""},
                                        {"Sound", "WaveOut", ""},
                                        {"Sound", "RingDevice", ""},
                                        {"Sound", "DirectSoundIn", "1"},
                                        {"Sound", "DirectSoundOut", "1"},
                                        {"Sound", "WASAPIIn", "1"},
                                        {"Sound", "WASAPIOut", "1"},
                                        {"Sound", "SampleRate", "16000"},
                                        {"Sound", "SaveFormat", "0"}};
    // The rest follows the number keys, with the Sound section last.
    main.insert(main.end(), rest.begin(), rest.end());
    return main;
}

// Each test gets its own temporary folder and settings path, and runs with a pinned locale because
// the default language is taken from it.
class MainSettingsTest : public ::testing::Test {
protected:
    // Keeps the caller's LC_ALL so TearDown can put it back; fr_FR makes the default language
    // French.
    void SetUp() override {
        // The default language follows the locale; pin it.
        if (const char* old = std::getenv("LC_ALL"))
            oldLocale = old;
        ::setenv("LC_ALL", "fr_FR.UTF-8", 1);
    }
    // Restores LC_ALL, or removes it when it was unset, so later tests see the original
    // environment.
    void TearDown() override {
        if (oldLocale)
            ::setenv("LC_ALL", oldLocale->c_str(), 1);
        else
            ::unsetenv("LC_ALL");
    }

    // Writes the given text as the settings file and loads it, so each case starts from exactly
    // that text.
    TMainSettings loaded(const std::string& text) const {
        TempFolder::Write(path, text);
        TMainSettings settings;
        settings.Load(path);
        return settings;
    }

    // Empty when LC_ALL was not set before the test.
    std::optional<std::string> oldLocale;
    TempFolder folder;
    // Members are initialised in declaration order, so folder exists before its path is used here;
    // moving this above folder would read an unconstructed member.
    std::string path = folder.Path() + "callwright.ini";
};

} // namespace

// A missing file gives exactly the default-constructed settings, and saving them writes all 71
// keys in freshFile's order.
TEST_F(MainSettingsTest, FreshFileDefaultsAndWriteOrder) {
    TMainSettings settings;
    settings.Load(path); // no file: every default
    EXPECT_EQ(settings, TMainSettings());
    EXPECT_EQ(settings.SampleRate, 16000);
    EXPECT_TRUE(settings.DebugEnabled);
    EXPECT_TRUE(settings.CallWaiting);
    EXPECT_FALSE(settings.ShowSystray);
    EXPECT_EQ(settings.Language, app::langFrench);
    EXPECT_EQ(settings.UpdateURL, TMainSettings::DefaultUpdateURL);
    EXPECT_TRUE(settings.AllowConfig);
    EXPECT_TRUE(settings.ShowConfig);
    EXPECT_FALSE(settings.HideAllConfig);
    EXPECT_TRUE(settings.Numbers.empty());

    ASSERT_TRUE(settings.Save(path));
    EXPECT_EQ(contents(path), freshFile());
    // The file begins with the UTF-8 byte-order mark.
    EXPECT_EQ(TempFolder::Read(path).substr(0, 3), "\xEF\xBB\xBF");
}

TEST_F(MainSettingsTest, LanguageFromLocale) {
    // The language follows the code before "_", ignoring case ("DE_de" gives 1) and anything after
    // "@" or "."; unknown codes, "C", "POSIX" and an empty locale give 2.
    const std::pair<const char*, int> cases[] = {
        {"ar_EG.UTF-8", 7}, {"cs_CZ", 8}, {"de_DE.UTF-8", 1}, {"de_AT@euro", 1}, {"es", 3},    {"fr_CA", 5},
        {"pt_BR.UTF-8", 4}, {"ru_RU", 6}, {"en_GB", 2},       {"C", 2},          {"POSIX", 2}, {"", 2},
        {"DE_de", 1},       {"it_IT", 2}};
    for (auto [locale, language] : cases)
        EXPECT_EQ(app::LanguageFromLocale(locale), language) << locale;
    ::setenv("LC_ALL", "", 1);
    ::setenv("LC_MESSAGES", "ru_RU.UTF-8", 1);
    EXPECT_EQ(app::DefaultLanguage(), app::langRussian);
    ::unsetenv("LC_MESSAGES");
}

// Each case is a file text, a getter for the field under test, and the value expected after
// loading.
TEST_F(MainSettingsTest, CorrectionsOnLoad) {
    struct Case {
        const char* file;
        std::function<int(const TMainSettings&)> field;
        int expected;
    };
    auto sampleRate = [](const TMainSettings& s) { return s.SampleRate; };
    // Sample rates below the lowest allowed one become 8000 (12000 and 0), allowed ones stay, and
    // text that is no number gives the default 16000. ProfilesSort is clamped to 0..2 (7 gives 2,
    // -3 gives 0), while an out-of-range sort column or key falls back to its default (LogSortCol
    // 5 gives 1, LogSortKey 5 gives 2). HideAllConfig=1 turns debugging off even when the file
    // enables it. Section and key names match regardless of case, and "2" reads as true.
    const Case cases[] = {
        {"[Sound]\nSampleRate=12000", sampleRate, 8000},
        {"[Sound]\nSampleRate=0", sampleRate, 8000},
        {"[Sound]\nSampleRate=44100", sampleRate, 44100},
        {"[Sound]\nSampleRate=11025", sampleRate, 11025},
        {"[Sound]\nSampleRate=fast", sampleRate, 16000}, // not a number: the default
        {"[Sound]\nSaveFormat=2", [](auto& s) { return s.SaveFormat; }, 2},
        {"[Sound]\nSaveFormat=3", [](auto& s) { return s.SaveFormat; }, 0},
        {"[Main]\nProfilesSort=7", [](auto& s) { return s.ProfilesSort; }, 2},
        {"[Main]\nProfilesSort=-3", [](auto& s) { return s.ProfilesSort; }, 0},
        {"[Main]\nProfilesSort=1", [](auto& s) { return s.ProfilesSort; }, 1},
        {"[Main]\nLogSortCol=5", [](auto& s) { return s.LogSortCol; }, 1},
        {"[Main]\nLogSortCol=-1", [](auto& s) { return s.LogSortCol; }, 1},
        {"[Main]\nLogSortCol=4", [](auto& s) { return s.LogSortCol; }, 4},
        {"[Main]\nLogSortKey=5", [](auto& s) { return s.LogSortKey; }, 2},
        {"[Main]\nLogSortKey=0", [](auto& s) { return s.LogSortKey; }, 0},
        {"[Main]\nBookSortCol=4", [](auto& s) { return s.BookSortCol; }, 1},
        {"[Main]\nBookSortCol=0", [](auto& s) { return s.BookSortCol; }, 0},
        {"[Main]\nBookSortKey=-1", [](auto& s) { return s.BookSortKey; }, 0},
        {"[Main]\nBookSortKey=4", [](auto& s) { return s.BookSortKey; }, 4},
        {"[Main]\nGContactsSortCol=3", [](auto& s) { return s.GContactsSortCol; }, 1},
        {"[Main]\nGContactsSortCol=2", [](auto& s) { return s.GContactsSortCol; }, 2},
        {"[Main]\nGContactsSortKey=9", [](auto& s) { return s.GContactsSortKey; }, 0},
        {"[Main]\nHideAllConfig=1\nDebugEnabled=1", [](auto& s) { return int(s.DebugEnabled); }, 0},
        {"[Main]\nHideAllConfig=0\nDebugEnabled=1", [](auto& s) { return int(s.DebugEnabled); }, 1},
        {"[Main]\nHideAllConfig=1", [](auto& s) { return int(s.DebugEnabled); }, 0},
        {"[main]\nshowsystray=2", [](auto& s) { return int(s.ShowSystray); }, 1},
    };
    // Each case loads its own file; the file text names the failing case.
    for (const auto& c : cases)
        EXPECT_EQ(c.field(loaded(c.file)), c.expected) << c.file;
}

// With explicit column counts a sort column must be below its list's count: 6 fits a count of 7
// but not a count of 6, so GContactsSortCol falls back to its default 1.
TEST_F(MainSettingsTest, SortColumnsFollowTheLists) {
    TempFolder::Write(path, "[Main]\nLogSortCol=6\nBookSortCol=6\nGContactsSortCol=6\n");
    TMainSettings settings;
    settings.Load(path, app::TSortColumnCounts{7, 7, 6});
    EXPECT_EQ(settings.LogSortCol, 6);
    EXPECT_EQ(settings.BookSortCol, 6);
    EXPECT_EQ(settings.GContactsSortCol, 1);
}

// Save writes the corrected values (8000 and 2), not what the file held before.
TEST_F(MainSettingsTest, CorrectedValuesAreSaved) {
    TMainSettings settings = loaded("[Sound]\nSampleRate=12000\n[Main]\nProfilesSort=7\n");
    ASSERT_TRUE(settings.Save(path));
    IniFile ini(path);
    EXPECT_EQ(ini.ReadString("Sound", "SampleRate"), "8000");
    EXPECT_EQ(ini.ReadString("Main", "ProfilesSort"), "2");
}

// Device names lose their surrounding spaces and every "&"; "&&" vanishes entirely, so both spaces
// around it remain.
TEST_F(MainSettingsTest, DeviceNamesTrimmedWithoutAccelerators) {
    TMainSettings settings = loaded("[Sound]\nWaveIn=  &Head&set (USB) \nWaveOut=Speakers && more\n");
    EXPECT_EQ(settings.WaveIn, "Headset (USB)");
    EXPECT_EQ(settings.WaveOut, "Speakers  more");
}

// History values are trimmed, blank entries are skipped without leaving gaps, and reading stops at
// Number16, so Number17 is never read.
TEST_F(MainSettingsTest, NumberHistory) {
    TMainSettings settings =
        loaded("[Main]\nNumber1= 030 123 \nNumber2=\nNumber3=  \nNumber4=sip:bob@example.org\n"
               "Number16=0049\nNumber17=never read\n");
    EXPECT_EQ(settings.Numbers, (std::vector<std::string>{"030 123", "sip:bob@example.org", "0049"}));

    // Twenty entries at exit: the sixteen most recent (the first) are kept.
    settings.Numbers.clear();
    // Twenty entries in, only n1 to n16 are written.
    for (int i = 1; i <= 20; ++i)
        settings.Numbers.push_back("n" + std::to_string(i));
    ASSERT_TRUE(settings.Save(path));
    IniFile ini(path);
    for (int i = 1; i <= 16; ++i)
        EXPECT_EQ(ini.ReadString("Main", "Number" + std::to_string(i)), "n" + std::to_string(i));
    // Save leaves keys it does not write untouched, so the extra Number17 survives.
    EXPECT_EQ(ini.ReadString("Main", "Number17"), "never read"); // not ours: left alone

    // Fewer entries: the remaining keys up to Number16 are written empty.
    settings.Numbers = {"a", "b"};
    ASSERT_TRUE(settings.Save(path));
    IniFile shorter(path);
    EXPECT_EQ(shorter.ReadString("Main", "Number2"), "b");
    for (int i = 3; i <= 16; ++i) {
        EXPECT_TRUE(shorter.ValueExists("Main", "Number" + std::to_string(i)));
        EXPECT_EQ(shorter.ReadString("Main", "Number" + std::to_string(i)), "");
    }
    TMainSettings again;
    again.Load(path);
    EXPECT_EQ(again.Numbers, (std::vector<std::string>{"a", "b"}));
}

// Every field is set to a value that differs from its default, including the hotkeys built from
// bit flags and a letter; only equality after the round trip is checked.
TEST_F(MainSettingsTest, RoundTripOfEveryWrittenKey) {
    TMainSettings s;
    s.Top = 11, s.Left = -20, s.Height = 333, s.Width = 444;
    s.AutoRestore = false, s.ShowPages = false, s.GoogleContacts = true;
    s.GCUsername = "user@example.org", s.GCPassword = "pä55 wörd;=[x]";
    s.PageIndex = 3, s.Language = app::langCzech;
    s.AutoAnswer = true, s.SaveAutoAnswerDontAskAgain = true, s.CloseDontAskAgain = true;
    s.AutoAnswerTimeout = 15, s.Anonymous = true, s.CallWaiting = false, s.Beep = true;
    s.RegisterRequestRecipient = false;
    s.WaveIn = "Mic (USB)", s.WaveOut = "Speakers: Front", s.RingDevice = "Headset";
    s.DirectSoundIn = false, s.DirectSoundOut = false, s.WASAPIIn = false, s.WASAPIOut = false;
    s.SampleRate = 48000, s.SaveFormat = 2;
    s.DebugEnabled = false, s.DebugToFile = true;
    for (int i = 0; i < 16; ++i)
        s.Numbers.push_back("+49 30 " + std::to_string(1000 + i));
    s.DisableFeatures = true, s.UseHotkey = true, s.HotkeyConnect = 0x4000 | 'C';
    s.HotkeyDisconnect = 0x2000 | 0x8000 | 'D', s.AlternateKeyMapping = 2, s.Conferenced = true;
    s.ShowSystray = true, s.HideTaskbarIcon = false, s.DisableLateDisconnect = true;
    s.DisableDesktopAlert = true, s.ShowMessages = true, s.ShowDebug = true, s.ProfilesSort = 2;
    s.LogSortCol = 4, s.LogSortKey = 4, s.LogSortUp = true;
    s.BookSortCol = 3, s.BookSortKey = 3, s.BookSortUp = false;
    s.GContactsSortCol = 2, s.GContactsSortKey = 1, s.GContactsSortUp = false;
    s.ToolbarText = true, s.CheckSSE = false, s.IgnoreHIDRing = true;

    // Every written value differs from its default, so a key that is not read back shows.
    const auto written = freshFile();
    ASSERT_TRUE(s.Save(path));
    const auto saved = contents(path);
    // Same key count and same key at each position means the write order did not change.
    ASSERT_EQ(saved.size(), written.size());
    for (size_t i = 0; i < saved.size(); ++i) {
        EXPECT_EQ(saved[i].key, written[i].key);
        // Each saved value must differ from the fresh one, so a field that is not written shows up
        // here.
        EXPECT_NE(saved[i].value, written[i].value) << saved[i];
    }
    TMainSettings back;
    back.Load(path);
    // A field that is written but not read back, or read into the wrong field, makes the settings
    // unequal.
    EXPECT_EQ(back, s);
}

// The password appears in the file only as ScramblePassword's output, never as plain text, and
// Load turns it back into the original.
TEST_F(MainSettingsTest, PasswordStoredScrambled) {
    TMainSettings settings;
    settings.GCPassword = "secret";
    ASSERT_TRUE(settings.Save(path));
    const std::string stored = IniFile(path).ReadString("Main", "GCPassword");
    EXPECT_EQ(TempFolder::Read(path).find("secret"), std::string::npos);
    EXPECT_EQ(stored, profiles::ScramblePassword("secret"));
    TMainSettings back;
    back.Load(path);
    EXPECT_EQ(back.GCPassword, "secret");
}

// Keys that only an administrator sets are read but not written back as defaults. Sections the
// program does not own keep their place and their raw bytes, and the missing Sound section is
// appended after them.
TEST_F(MainSettingsTest, AdministratorKeysAndOtherSectionsSurvive) {
    const std::string original =
        "[Forwards]\nCount=1\nTarget1=0301234\n"
        "[Main]\nInterProcess=callto:123\nHelpURL=https://help.example.org/\n"
        "HideAllConfig=1\nAllowConfig=0\nShowConfig=0\nUpdateURL=https://u.example.org/\n"
        "Top=5\n[Custom]\nx=\xFF\xFE\n";
    TMainSettings settings = loaded(original);
    EXPECT_FALSE(settings.AllowConfig);
    EXPECT_FALSE(settings.ShowConfig);
    EXPECT_TRUE(settings.HideAllConfig);
    EXPECT_EQ(settings.UpdateURL, "https://u.example.org/");
    settings.Top = 6;
    ASSERT_TRUE(settings.Save(path));

    IniFile ini(path);
    // Existing sections keep their order; Sound did not exist, so it comes last.
    EXPECT_EQ(ini.ReadSections(), (std::vector<std::string>{"Forwards", "Main", "Custom", "Sound"}));
    EXPECT_EQ(ini.ReadString("Forwards", "Target1"), "0301234");
    EXPECT_EQ(ini.ReadString("Main", "InterProcess"), "callto:123");
    EXPECT_EQ(ini.ReadString("Main", "UpdateURL"), "https://u.example.org/");
    EXPECT_EQ(ini.ReadString("Main", "HideAllConfig"), "1");
    EXPECT_EQ(ini.ReadString("Custom", "x"), "\xFF\xFE");
    EXPECT_EQ(ini.ReadInteger("Main", "Top", 0), 6);
    // ReadHelpURL reads HelpURL straight from the file without loading the other settings.
    EXPECT_EQ(TMainSettings::ReadHelpURL(path), "https://help.example.org/");
}

// Save reports false when the folder of the path does not exist.
TEST_F(MainSettingsTest, UnwritableFileReportsFailure) {
    TMainSettings settings;
    EXPECT_FALSE(settings.Save(folder.Path() + "missing/callwright.ini"));
}
