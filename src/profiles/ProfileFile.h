// The profile file "korvex.ini": reading and writing one profile section with every key, the list of
// profiles with its sort orders, and the section that names the selected profile. Shared by the main
// window (through TProfileStore) and the SIP driver (ReadSelectedProfile). Not thread-safe: one
// TProfileFile per thread; the file itself is replaced atomically, so readers never see half of it.
#pragma once

#include "Profile.h"

#include "IniFile.h"

#include <optional>
#include <string>
#include <vector>

namespace profiles {

enum class TProfilesSort { Unsorted = 0, ByName = 1, ByUseCount = 2 };
// The stored setting: negative values read as unsorted, values above 2 as by use count.
TProfilesSort ProfilesSortFromInt(int value);

// "Profile" in any case: the name of the selection section, never a profile.
bool IsReservedProfileName(const std::string& name);
// A name that can be stored as a section and read back the same: not empty, not reserved, no
// brackets or control characters, no surrounding blanks.
bool IsValidProfileName(const std::string& name);

// Reads one profile section; missing keys give their defaults, out-of-range values are clamped.
// The password comes back in clear.
TProfile ReadProfile(const platform::IniFile& ini, const std::string& name);
// Writes every key of the profile into the section of that name (PWD scrambled; the plain Password
// and LowBandwidth removed; ActivationCount left alone). Unknown keys of the section stay.
void WriteProfile(platform::IniFile& ini, const std::string& name, const TProfile& profile);

// The profile sections in file order (the selection section and keys outside a section left out).
std::vector<std::string> ProfileNames(const platform::IniFile& ini);
// The exchange sort of the profile boxes: by name (ordinal) or by use count (highest first).
void SortProfileNames(const platform::IniFile& ini, std::vector<std::string>& names, TProfilesSort order);

// The selected profile as spelled by its section. When the stored name is empty, reserved or names
// no section, the first profile is taken instead; empty when there is no profile at all.
std::string SelectedProfileName(const platform::IniFile& ini);

// For the SIP driver: the selected profile of the file at path, without changing the file.
// Nothing when the file is missing, unreadable or holds no profile.
std::optional<TProfile> ReadSelectedProfile(const std::string& path);
// The same for the profile file of the running program (platform::ProfileFilePath()).
std::optional<TProfile> ReadSelectedProfile();

// The profile file loaded into memory, and written back only when that cannot lose the user's data.
class TProfileFile {
public:
    explicit TProfileFile(std::string path);

    // Reads the file anew; false when it exists but cannot be read.
    bool Reload();
    const std::string& Path() const { return path; }
    platform::IniFile& Ini() { return ini; }
    const platform::IniFile& Ini() const { return ini; }

    // Writes the selected-profile repair back when one was needed; a failed write is ignored.
    std::string RepairSelectedProfileName();

    // Renames a section by editing its header line in the file itself, so the section keeps its place
    // and everything in it, then reads the file anew. False when no section has the old name, another
    // section has the new name (ignoring case), or the file cannot be read or written.
    bool RenameSection(const std::string& oldName, const std::string& newName);

    // Replaces the file (owner-only mode, as it holds the password). Refuses when the file exists but
    // could not be read, so a read error never turns into the loss of every other profile.
    bool Save();

private:
    std::string path;
    platform::IniFile ini;
    bool unreadable = false;
};

} // namespace profiles
