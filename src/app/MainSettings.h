// The main settings: everything outside an account profile, kept in sections Main and Sound of the
// main settings file (base name + ".ini" in the data folder). Values, defaults, corrections and the
// file round trip only; the window applies them.
#pragma once

#include <array>
#include <string>
#include <vector>

namespace platform {
class IniFile;
}

namespace app {

// User-interface language numbers.
enum TLanguage {
    langGerman = 1,
    langEnglish,
    langSpanish,
    langPortuguese,
    langFrench,
    langRussian,
    langArabic,
    langCzech
};

// The language a locale name ("de_DE.UTF-8", "pt_BR", "C") selects by its primary language.
int LanguageFromLocale(const std::string& locale);
// From $LC_ALL, $LC_MESSAGES or $LANG, the first one set.
int DefaultLanguage();

// Column counts of the lists whose sort columns are stored here.
struct TSortColumnCounts {
    int Log = 5;
    int Book = 4;
    int GContacts = 3;
};

inline constexpr std::size_t NumberHistorySize = 16;
inline constexpr std::array<int, 7> SampleRates = {8000, 11025, 16000, 22050, 32000, 44100, 48000};

// Created, loaded and saved by the main thread; a plain value otherwise.
struct TMainSettings {
    // Section Main, in reading order up to HideAllConfig.
    int Top = 100, Left = 100, Height = 540, Width = 560; // the designed window bounds
    bool AutoRestore = true;
    bool ShowPages = true;
    bool GoogleContacts = false;
    std::string GCUsername;
    std::string GCPassword; // in clear here, scrambled in the file
    int PageIndex = 0;
    int Language = DefaultLanguage();
    bool AutoAnswer = false;
    bool SaveAutoAnswerDontAskAgain = false;
    bool CloseDontAskAgain = false;
    int AutoAnswerTimeout = 0;
    bool Anonymous = false;
    bool CallWaiting = true;
    bool Beep = false;
    bool RegisterRequestRecipient = true;
    std::string UpdateURL = DefaultUpdateURL; // read only: an administrator setting
    bool AllowConfig = true;                  // read only
    bool ShowConfig = true;                   // read only
    bool HideAllConfig = false;               // read only

    // Section Sound.
    std::string WaveIn;
    std::string WaveOut;
    std::string RingDevice; // the ring tone's output; empty: the default device
    bool DirectSoundIn = true;
    bool DirectSoundOut = true;
    bool WASAPIIn = true;
    bool WASAPIOut = true;
    int SampleRate = 16000;
    int SaveFormat = 0; // how calls are recorded: 0 PCM, 1 ADPCM, 2 MP3 (no control of its own)

    // The rest of section Main.
    bool DebugEnabled = true;
    bool DebugToFile = false;
    std::vector<std::string> Numbers; // number history, most recent first
    bool DisableFeatures = false;
    bool UseHotkey = false;
    int HotkeyConnect = 32801;    // Alt+Page Up
    int HotkeyDisconnect = 32802; // Alt+Page Down
    int AlternateKeyMapping = 0;
    bool Conferenced = false;
    bool ShowSystray = false; // off, as on every current desktop
    bool HideTaskbarIcon = true;
    bool DisableLateDisconnect = false;
    bool DisableDesktopAlert = false;
    bool ShowMessages = false; // governs the debug page: the names are crossed with the pages
    bool ShowDebug = false;    // governs the messages page
    int ProfilesSort = 0;      // 0 unsorted, 1 by name, 2 by use count
    int LogSortCol = 1;
    int LogSortKey = 2;
    bool LogSortUp = false;
    int BookSortCol = 1;
    int BookSortKey = 0;
    bool BookSortUp = true;
    int GContactsSortCol = 1;
    int GContactsSortKey = 0;
    bool GContactsSortUp = true;
    bool ToolbarText = false;
    bool CheckSSE = true;
    bool IgnoreHIDRing = false;

    static constexpr const char* DefaultUpdateURL = "https://callwright.example.org/version.xml";

    // Reads every key, taking the current value of a field as its default, and corrects values out
    // of range. A missing file leaves every value as it is.
    void Load(const platform::IniFile& ini, const TSortColumnCounts& columns = {});
    void Load(const std::string& path, const TSortColumnCounts& columns = {});

    // Writes the keys into the file, which keeps every other key and section. Returns false when the
    // file could not be written; it is then left as it was.
    void Save(platform::IniFile& ini) const;
    bool Save(const std::string& path) const;

    bool operator==(const TMainSettings&) const = default;

    // The help command reads HelpURL from the file at the moment help is asked for.
    static std::string ReadHelpURL(const std::string& path);
    // Where the error report's send button addresses its mail: BugReportAddress, read when sending.
    static std::string ReadBugReportAddress(const std::string& path);
};

} // namespace app
