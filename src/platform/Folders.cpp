// The folder decision: portable layout, the "settings.ini" location switch, the writability test and
// the seeding of a new per-user folder; cached once per process.
#include "Folders.h"

#include "AtomicFile.h"
#include "IniFile.h"
#include "ProgramPath.h"

#include <cstdlib>
#include <filesystem>
#include <limits>
#include <system_error>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace fs = std::filesystem;

namespace {

const char* const kSettingsFile = "settings.ini";
const char* const kProfileFile = "korvex.ini";
const char* const kProviderFile = "provider.ini";

bool isFile(const std::string& path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

std::string withSlash(std::string folder) {
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    return folder;
}

// Writes UserSpecific=false back into "settings.ini": the program folder counts as writable only
// when that works and the file is then there.
bool programFolderWritable(const std::string& programFolder) {
    const std::string path = programFolder + kSettingsFile;
    IniFile settings(path);
    settings.WriteBool("Location", "UserSpecific", false);
    return settings.Save() && isFile(path);
}

// Copies a seed file into the user folder unless the user folder already has one. Returns false
// only when a copy was due and did not happen.
bool seed(const std::string& programFolder, const std::string& userFolder, const std::string& name) {
    const std::string source = programFolder + name;
    const std::string target = userFolder + name;
    std::error_code ec;
    if (!isFile(source) || fs::exists(target, ec))
        return true;
    std::string text;
    return ReadFileContents(source, text) && CreateFileContents(target, text);
}

// Creates a missing folder for its owner only, as the files in it may hold passwords; its parents
// get the usual permissions. True when the folder is there afterwards.
bool createPrivateFolder(const std::string& folder) {
    std::error_code ec;
    const fs::path path = fs::path(folder).parent_path(); // the folder itself: its name ends in "/"
    fs::create_directories(path.parent_path(), ec);
    ::mkdir(path.c_str(), 0700);
    return fs::is_directory(path, ec);
}

const std::string& programFolder() {
    static const std::string folder = ProgramFolder();
    return folder;
}

const std::string& baseName() {
    static const std::string name = BaseName();
    return name;
}

const FolderDecision& decision() {
    static const FolderDecision decided = DecideDataFolder(programFolder(), baseName(), UserFolder());
    return decided;
}

} // namespace

bool IsPortableLayout(const std::string& programFolder) {
    std::error_code ec;
    return fs::is_directory(programFolder + "App/AppInfo/", ec);
}

std::string ResourcesFolderFor(const std::string& programFolder, const std::string& baseName) {
    return IsPortableLayout(programFolder) ? programFolder + "App/" + baseName + "/" : programFolder;
}

std::string UserFolderFor(const std::string& baseName) {
    // Relative values of $XDG_CONFIG_HOME are invalid and ignored.
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (config && config[0] == '/')
        return withSlash(config) + baseName + "/";
    std::string home;
    if (const char* env = std::getenv("HOME"); env && env[0] == '/')
        home = env;
    else if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_dir)
        home = entry->pw_dir;
    return withSlash(home) + ".config/" + baseName + "/";
}

FolderDecision DecideDataFolder(const std::string& programFolder, const std::string& baseName,
                                const std::string& userFolder) {
    FolderDecision result;
    if (IsPortableLayout(programFolder)) {
        result.portable = true;
        result.dataFolder = programFolder + "Data/";
        std::error_code ec;
        fs::create_directories(result.dataFolder, ec);
        return result;
    }
    const std::string settingsPath = programFolder + kSettingsFile;
    constexpr int unreadable = std::numeric_limits<int>::min();
    const int location = IniFile(settingsPath).ReadInteger("Location", "UserSpecific", unreadable);
    if (location == unreadable && isFile(settingsPath)) {
        // Junk in the switch must not move the data away from where the user's profile is.
        result.userSpecific = isFile(userFolder + kProfileFile) || !isFile(programFolder + kProfileFile);
        result.problem = settingsPath +
                         " has no readable [Location] UserSpecific; it was left as it is and " +
                         (result.userSpecific ? userFolder : programFolder) + " is used";
    } else {
        result.userSpecific = location != unreadable && location != 0;
        // There is no VirtualStore on this system, so nothing is ever migrated out of one.
        if (!result.userSpecific && !programFolderWritable(programFolder))
            result.userSpecific = true;
    }

    result.dataFolder = programFolder;
    if (!result.userSpecific)
        return result;
    if (!createPrivateFolder(userFolder))
        return result;
    if (!seed(programFolder, userFolder, kProfileFile))
        return result;
    result.dataFolder = userFolder;
    seed(programFolder, userFolder, baseName + ".ini");
    seed(programFolder, userFolder, kProviderFile);
    return result;
}

std::string UserFolder() {
    return UserFolderFor(baseName());
}

std::string ResourcesFolder() {
    static const std::string folder = ResourcesFolderFor(programFolder(), baseName());
    return folder;
}

std::string DataFolder() {
    return decision().dataFolder;
}

std::string DataFolderProblem() {
    return decision().problem;
}

std::string ProfileFilePath() {
    return DataFolder() + kProfileFile;
}

std::string MainSettingsPath() {
    return DataFolder() + baseName() + ".ini";
}

std::string TranslationFilePath() {
    return DataFolder() + baseName() + ".sil";
}

} // namespace platform
