// Small text and file helpers of the profile store (internal).
#pragma once

#include "IniFile.h"

#include <optional>
#include <string>
#include <string_view>

namespace profiles::detail {

// ASCII case folding, as the INI file compares section and key names.
bool EqualsIgnoringCase(std::string_view a, std::string_view b);
std::string_view Trim(std::string_view text);

// The whole file, or nothing when it cannot be read (a folder, no permission). Never throws.
std::optional<std::string> ReadFileBytes(const std::string& path);
// IniFile::Load that also turns a read error thrown by the stream library into false.
bool LoadIni(platform::IniFile& ini, const std::string& path);

// Takes group and other permissions off an existing regular file.
void RestrictToOwner(const std::string& path);
// Creates the folder of path, readable by its owner only, when it does not exist.
void CreateFolderOf(const std::string& path);

} // namespace profiles::detail
