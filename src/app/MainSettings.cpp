// Reading and writing the main settings file: key names, read and write order, range corrections.
#include "MainSettings.h"

#include "IniFile.h"
#include "PasswordScrambler.h"
#include "TextUtil.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace app {

namespace {

// Section names: most keys live in Main, the audio device keys in Sound.
const char* const kMain = "Main";
const char* const kSound = "Sound";

// Device names are compared with menu captions, whose "&" marks a keyboard accelerator.
std::string deviceName(const std::string& text) {
    // Example: " &Speakers " becomes "Speakers": the text is trimmed first, then every "&" is
    // removed, not only the first.
    std::string name = platform::Trim(text);
    name.erase(std::remove(name.begin(), name.end(), '&'), name.end());
    return name;
}

// Keys are 1-based: index 0 is "Number1".
std::string numberKey(std::size_t index) {
    return "Number" + std::to_string(index + 1);
}

// Example: inRange(7, 0, 4, 2) gives 2 and inRange(3, 0, 4, 2) gives 3; both bounds are inclusive.
int inRange(int value, int low, int high, int fallback) {
    return value >= low && value <= high ? value : fallback;
}

} // namespace

// Keeps the lowercased language part before the first '_', '-', '.' or '@'. "pt_BR.UTF-8" gives
// "pt" and so langPortuguese, while "C", "en_US" or an empty text fall back to langEnglish.
int LanguageFromLocale(const std::string& locale) {
    std::string primary;
    for (char c : locale) {
        if (c == '_' || c == '-' || c == '.' || c == '@')
            break;
        primary += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    struct Entry {
        const char* code;
        int language;
    };
    static constexpr Entry table[] = {{"ar", langArabic},  {"cs", langCzech},  {"de", langGerman},
                                      {"es", langSpanish}, {"fr", langFrench}, {"pt", langPortuguese},
                                      {"ru", langRussian}};
    for (const auto& entry : table)
        if (primary == entry.code)
            return entry.language;
    return langEnglish;
}

// The first variable that is set and non-empty decides, even when its language is not in the
// table: LC_ALL=C with LANG=de_DE gives langEnglish.
int DefaultLanguage() {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"})
        if (const char* value = std::getenv(name); value && *value)
            return LanguageFromLocale(value);
    return langEnglish;
}

// Each read passes the field's current value as its default, so a missing key leaves the field as
// it was. Only the ranges checked below are corrected.
void TMainSettings::Load(const platform::IniFile& ini, const TSortColumnCounts& columns) {
    auto readBool = [&](const char* key, bool& value) { value = ini.ReadBool(kMain, key, value); };
    auto readInt = [&](const char* key, int& value) { value = ini.ReadInteger(kMain, key, value); };

    readInt("Top", Top);
    readInt("Left", Left);
    readInt("Height", Height);
    readInt("Width", Width);
    readBool("AutoRestore", AutoRestore);
    readBool("ShowPages", ShowPages);
    readBool("GoogleContacts", GoogleContacts);
    GCUsername = ini.ReadString(kMain, "GCUsername", GCUsername);
    // The password is replaced only when the key exists; otherwise the current one is kept.
    if (ini.ValueExists(kMain, "GCPassword"))
        GCPassword = profiles::UnscramblePassword(ini.ReadString(kMain, "GCPassword"));
    readInt("PageIndex", PageIndex);
    readInt("Language", Language);
    readBool("AutoAnswer", AutoAnswer);
    readBool("SaveAutoAnswerDontAskAgain", SaveAutoAnswerDontAskAgain);
    readBool("CloseDontAskAgain", CloseDontAskAgain);
    readInt("AutoAnswerTimeout", AutoAnswerTimeout);
    readBool("Anonymous", Anonymous);
    readBool("CallWaiting", CallWaiting);
    readBool("Beep", Beep);
    readBool("RegisterRequestRecipient", RegisterRequestRecipient);
    UpdateURL = ini.ReadString(kMain, "UpdateURL", UpdateURL);
    readBool("AllowConfig", AllowConfig);
    readBool("ShowConfig", ShowConfig);
    readBool("HideAllConfig", HideAllConfig);

    // Device names are stored in the form deviceName gives them, and Save writes them back in that
    // form.
    WaveIn = deviceName(ini.ReadString(kSound, "WaveIn", WaveIn));
    WaveOut = deviceName(ini.ReadString(kSound, "WaveOut", WaveOut));
    RingDevice = deviceName(ini.ReadString(kSound, "RingDevice", RingDevice));
    DirectSoundIn = ini.ReadBool(kSound, "DirectSoundIn", DirectSoundIn);
    DirectSoundOut = ini.ReadBool(kSound, "DirectSoundOut", DirectSoundOut);
    WASAPIIn = ini.ReadBool(kSound, "WASAPIIn", WASAPIIn);
    WASAPIOut = ini.ReadBool(kSound, "WASAPIOut", WASAPIOut);
    SampleRate = ini.ReadInteger(kSound, "SampleRate", SampleRate);
    // A rate not found in SampleRates falls back to 8000.
    if (std::find(SampleRates.begin(), SampleRates.end(), SampleRate) == SampleRates.end())
        SampleRate = 8000;
    SaveFormat = ini.ReadInteger(kSound, "SaveFormat", SaveFormat);
    // Only formats 0, 1 and 2 are kept; anything else becomes 0.
    if (SaveFormat < 0 || SaveFormat > 2)
        SaveFormat = 0;

    readBool("DebugEnabled", DebugEnabled);
    // HideAllConfig, read earlier, forces debugging off. Once Save runs, the file holds false too,
    // so debugging stays off even if HideAllConfig is later removed.
    DebugEnabled = DebugEnabled && !HideAllConfig;
    readBool("DebugToFile", DebugToFile);
    // Blank or missing slots are skipped, so the list is compacted: an empty Number1 and a Number2
    // of "123" give {"123"}. With no keys at all, the list becomes empty rather than being kept.
    std::vector<std::string> history;
    for (std::size_t i = 0; i < NumberHistorySize; ++i)
        if (auto number = platform::Trim(ini.ReadString(kMain, numberKey(i))); !number.empty())
            history.push_back(std::move(number));
    Numbers = std::move(history);
    readBool("DisableFeatures", DisableFeatures);
    readBool("UseHotkey", UseHotkey);
    readInt("HotkeyConnect", HotkeyConnect);
    readInt("HotkeyDisconnect", HotkeyDisconnect);
    readInt("AlternateKeyMapping", AlternateKeyMapping);
    readBool("Conferenced", Conferenced);
    readBool("ShowSystray", ShowSystray);
    readBool("HideTaskbarIcon", HideTaskbarIcon);
    readBool("DisableLateDisconnect", DisableLateDisconnect);
    readBool("DisableDesktopAlert", DisableDesktopAlert);
    readBool("ShowMessages", ShowMessages);
    readBool("ShowDebug", ShowDebug);
    readInt("ProfilesSort", ProfilesSort);
    // A negative order has no meaning either; it falls back to the unsorted list.
    ProfilesSort = std::clamp(ProfilesSort, 0, 2);
    readInt("LogSortCol", LogSortCol);
    // Columns are checked against the caller's counts. With columns.Log of 5, a saved 7 becomes 1,
    // and with a count of 0 the range is empty, so the fallback always wins. Sort keys must lie in
    // 0..4.
    LogSortCol = inRange(LogSortCol, 0, columns.Log - 1, 1);
    readInt("LogSortKey", LogSortKey);
    LogSortKey = inRange(LogSortKey, 0, 4, 2);
    readBool("LogSortUp", LogSortUp);
    readInt("BookSortCol", BookSortCol);
    BookSortCol = inRange(BookSortCol, 0, columns.Book - 1, 1);
    readInt("BookSortKey", BookSortKey);
    BookSortKey = inRange(BookSortKey, 0, 4, 0);
    readBool("BookSortUp", BookSortUp);
    readInt("GContactsSortCol", GContactsSortCol);
    GContactsSortCol = inRange(GContactsSortCol, 0, columns.GContacts - 1, 1);
    readInt("GContactsSortKey", GContactsSortKey);
    GContactsSortKey = inRange(GContactsSortKey, 0, 4, 0);
    readBool("GContactsSortUp", GContactsSortUp);
    readBool("ToolbarText", ToolbarText);
    readBool("CheckSSE", CheckSSE);
    readBool("IgnoreHIDRing", IgnoreHIDRing);
}

// Builds the IniFile from the path. An exception from it or from any read stops loading, and the
// fields already read keep what was read.
void TMainSettings::Load(const std::string& path, const TSortColumnCounts& columns) {
    try {
        Load(platform::IniFile(path), columns);
    } catch (...) {
        // Out of memory while reading: the values not reached keep their defaults.
    }
}

// Writes in its own order, not Load's. UpdateURL, AllowConfig, ShowConfig and HideAllConfig are
// read but never written, so their values stay as the file has them.
void TMainSettings::Save(platform::IniFile& ini) const {
    auto writeBool = [&](const char* key, bool value) { ini.WriteBool(kMain, key, value); };
    auto writeInt = [&](const char* key, int value) { ini.WriteInteger(kMain, key, value); };

    writeInt("Top", Top);
    writeInt("Left", Left);
    writeInt("Height", Height);
    writeInt("Width", Width);
    writeBool("AutoRestore", AutoRestore);
    writeBool("ShowPages", ShowPages);
    writeInt("PageIndex", PageIndex);
    writeBool("AutoAnswer", AutoAnswer);
    writeBool("SaveAutoAnswerDontAskAgain", SaveAutoAnswerDontAskAgain);
    writeBool("CloseDontAskAgain", CloseDontAskAgain);
    writeInt("AutoAnswerTimeout", AutoAnswerTimeout);
    writeBool("Beep", Beep);
    writeBool("Anonymous", Anonymous);
    writeBool("CallWaiting", CallWaiting);
    writeBool("RegisterRequestRecipient", RegisterRequestRecipient);

    ini.WriteString(kSound, "WaveIn", WaveIn);
    ini.WriteString(kSound, "WaveOut", WaveOut);
    ini.WriteString(kSound, "RingDevice", RingDevice);
    ini.WriteBool(kSound, "DirectSoundIn", DirectSoundIn);
    ini.WriteBool(kSound, "DirectSoundOut", DirectSoundOut);
    ini.WriteBool(kSound, "WASAPIIn", WASAPIIn);
    ini.WriteBool(kSound, "WASAPIOut", WASAPIOut);
    ini.WriteInteger(kSound, "SampleRate", SampleRate);
    ini.WriteInteger(kSound, "SaveFormat", SaveFormat);

    writeBool("DebugEnabled", DebugEnabled);
    writeBool("DebugToFile", DebugToFile);
    writeBool("GoogleContacts", GoogleContacts);
    ini.WriteString(kMain, "GCUsername", GCUsername);
    // The password is stored scrambled, and Load unscrambles it.
    ini.WriteString(kMain, "GCPassword", profiles::ScramblePassword(GCPassword));
    // All NumberHistorySize slots are written, the unused ones empty, so entries left from a
    // longer earlier list are cleared.
    for (std::size_t i = 0; i < NumberHistorySize; ++i)
        ini.WriteString(kMain, numberKey(i), i < Numbers.size() ? Numbers[i] : std::string());
    writeInt("Language", Language);
    writeBool("DisableFeatures", DisableFeatures);
    writeBool("UseHotkey", UseHotkey);
    writeInt("HotkeyConnect", HotkeyConnect);
    writeInt("HotkeyDisconnect", HotkeyDisconnect);
    writeInt("AlternateKeyMapping", AlternateKeyMapping);
    writeBool("Conferenced", Conferenced);
    writeBool("ShowSystray", ShowSystray);
    writeBool("HideTaskbarIcon", HideTaskbarIcon);
    writeBool("DisableLateDisconnect", DisableLateDisconnect);
    writeBool("DisableDesktopAlert", DisableDesktopAlert);
    writeBool("ShowMessages", ShowMessages);
    writeBool("ShowDebug", ShowDebug);
    writeInt("ProfilesSort", ProfilesSort);
    writeInt("LogSortCol", LogSortCol);
    writeInt("LogSortKey", LogSortKey);
    writeBool("LogSortUp", LogSortUp);
    writeInt("BookSortCol", BookSortCol);
    writeInt("BookSortKey", BookSortKey);
    writeBool("BookSortUp", BookSortUp);
    writeInt("GContactsSortCol", GContactsSortCol);
    writeInt("GContactsSortKey", GContactsSortKey);
    writeBool("GContactsSortUp", GContactsSortUp);
    writeBool("ToolbarText", ToolbarText);
    writeBool("CheckSSE", CheckSSE);
    writeBool("IgnoreHIDRing", IgnoreHIDRing);
}

// Any exception while reading, filling or saving is reported as false, like a failed ini.Save.
bool TMainSettings::Save(const std::string& path) const {
    try {
        // Read the file afresh so that keys other writers put there since the start survive.
        platform::IniFile ini(path);
        Save(ini);
        return ini.Save();
    } catch (...) {
        return false;
    }
}

// Reads the file again on each call and passes no fallback text.
std::string TMainSettings::ReadHelpURL(const std::string& path) {
    return platform::IniFile(path).ReadString(kMain, "HelpURL");
}

// Same, but with a built-in address used when the key is absent.
std::string TMainSettings::ReadBugReportAddress(const std::string& path) {
    return platform::IniFile(path).ReadString(kMain, "BugReportAddress", "bugs@callwright.org");
}

} // namespace app
