// The program's folders: resources (what ships with the program) and data (what the user
// changes). The data folder is decided on the first call and cached for the life of the process.
#pragma once

#include <string>

namespace platform {

std::string ResourcesFolder();  // with a trailing "/"
std::string DataFolder();       // with a trailing "/"
std::string ProfileFilePath();  // DataFolder() + "korvex.ini"
std::string MainSettingsPath(); // DataFolder() + base name + ".ini"
std::string TranslationFilePath(); // DataFolder() + base name + ".sil"

} // namespace platform
