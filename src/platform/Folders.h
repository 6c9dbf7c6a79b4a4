// The program's folders: resources (what ships with the program) and data (what the user
// changes). The data folder is decided on the first call and cached for the life of the process.
#pragma once

#include <string>

namespace platform {

// Any thread may call these; the first call decides, later calls return the cached values.
std::string ResourcesFolder(); // with a trailing "/"
std::string DataFolder();
// Why the folder decision could not read "settings.ini"; empty when it could.
std::string DataFolderProblem();   // with a trailing "/"
std::string ProfileFilePath();     // DataFolder() + "korvex.ini"
std::string MainSettingsPath();    // DataFolder() + base name + ".ini"
std::string TranslationFilePath(); // DataFolder() + base name + ".sil"

// The per-user folder: $XDG_CONFIG_HOME/<base name>/, else ~/.config/<base name>/.
std::string UserFolder();

// The pieces of the decision, with every input explicit so it can run on any folder.
// Folders are given and returned with a trailing "/".
struct FolderDecision {
    std::string dataFolder;
    bool portable = false;     // "App/AppInfo/" in the program folder: data in "Data/"
    bool userSpecific = false; // the per-user folder was chosen (whether or not a seed copy failed)
    std::string problem;       // a "settings.ini" that could not be read, left as it is
};

bool IsPortableLayout(const std::string& programFolder);
std::string ResourcesFolderFor(const std::string& programFolder, const std::string& baseName);
std::string UserFolderFor(const std::string& baseName); // reads $XDG_CONFIG_HOME and $HOME

// Portable layout first; else "settings.ini" [Location] UserSpecific, or a program folder that cannot
// be written, selects the user folder, which is then created and seeded with "korvex.ini", the main
// settings file and "provider.ini" from the program folder (never overwriting). A user folder that
// cannot be created or a failed copy of "korvex.ini" keeps the data in the program folder. A
// "settings.ini" without a readable switch is neither trusted nor overwritten: the data stay in the
// folder that already holds a profile (the user folder when both or neither do), and `problem` says so.
FolderDecision DecideDataFolder(const std::string& programFolder, const std::string& baseName,
                                const std::string& userFolder);

} // namespace platform
