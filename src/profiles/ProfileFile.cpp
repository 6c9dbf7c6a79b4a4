// The profile list, its sort orders, the selected-profile repair and the safe write of the file.
#include "ProfileFile.h"

#include "TextUtil.h"

#include "Folders.h"

#include <algorithm>
#include <filesystem>
#include <utility>

namespace profiles {
namespace {

using detail::EqualsIgnoringCase;

int activationCount(const platform::IniFile& ini, const std::string& name) {
    return ini.ReadInteger(name, "ActivationCount", 0);
}

} // namespace

// Zero and negative values give Unsorted, 1 gives ByName, and any value above 1 gives ByUseCount.
TProfilesSort ProfilesSortFromInt(int value) {
    if (value <= 0)
        return TProfilesSort::Unsorted;
    return value == 1 ? TProfilesSort::ByName : TProfilesSort::ByUseCount;
}

bool IsReservedProfileName(const std::string& name) {
    return EqualsIgnoringCase(name, SelectionSection);
}

// Rejects empty or reserved names, names that start or end with a space or tab, and names that
// hold a bracket, a control character or DEL.
bool IsValidProfileName(const std::string& name) {
    if (name.empty() || IsReservedProfileName(name))
        return false;
    if (name.front() == ' ' || name.front() == '\t' || name.back() == ' ' || name.back() == '\t')
        return false;
    return std::none_of(name.begin(), name.end(), [](char c) {
        return c == '[' || c == ']' || (static_cast<unsigned char>(c) < 0x20) || c == 0x7F;
    });
}

std::vector<std::string> ProfileNames(const platform::IniFile& ini) {
    std::vector<std::string> names = ini.ReadSections();
    // Empty section names and the selection section, in any letter case, are never listed as
    // profiles.
    std::erase_if(names, [](const std::string& name) { return name.empty() || IsReservedProfileName(name); });
    return names;
}

void SortProfileNames(const platform::IniFile& ini, std::vector<std::string>& names, TProfilesSort order) {
    if (order == TProfilesSort::Unsorted)
        return;
    std::vector<int> counts;
    for (const std::string& name : names)
        counts.push_back(activationCount(ini, name));
    // The boxes have always used this exchange sort; it decides the order of equal counts.
    for (std::size_t i = 0; i < names.size(); ++i) {
        for (std::size_t j = i + 1; j < names.size(); ++j) {
            // Names compare byte-wise and case-sensitively, so "Zeta" sorts before "alpha". Use
            // counts sort in descending order, and each count is swapped along with its name so
            // the two stay paired. For example, A 2, B 5, C 5 ends as B, C, A.
            const bool swap = order == TProfilesSort::ByName ? names[j] < names[i] : counts[j] > counts[i];
            if (swap) {
                std::swap(names[i], names[j]);
                std::swap(counts[i], counts[j]);
            }
        }
    }
}

// The stored selection is matched without regard to letter case, and the name is returned in the
// section's own spelling. With no match the first profile is chosen, and with no profiles the
// result is empty.
std::string SelectedProfileName(const platform::IniFile& ini) {
    const std::vector<std::string> names = ProfileNames(ini);
    const std::string stored = ini.ReadString(SelectionSection, SelectionSection);
    for (const std::string& name : names)
        if (EqualsIgnoringCase(name, stored))
            return name;
    return names.empty() ? std::string() : names.front();
}

std::optional<TProfile> ReadSelectedProfile(const std::string& path) {
    platform::IniFile ini;
    if (!detail::LoadIni(ini, path))
        return std::nullopt;
    const std::string name = SelectedProfileName(ini);
    if (name.empty())
        return std::nullopt;
    return ReadProfile(ini, name);
}

std::optional<TProfile> ReadSelectedProfile() {
    return ReadSelectedProfile(platform::ProfileFilePath());
}

TProfileFile::TProfileFile(std::string path) : path(std::move(path)) {
    Reload();
}

bool TProfileFile::Reload() {
    std::error_code error;
    // Only a file that exists but cannot be loaded marks the store unreadable; a missing file
    // counts as an empty store. The error_code form of exists does not throw, and it returns false
    // on error.
    unreadable = !detail::LoadIni(ini, path) && std::filesystem::exists(path, error);
    return !unreadable;
}

std::string TProfileFile::RepairSelectedProfileName() {
    const std::string name = SelectedProfileName(ini);
    const std::string stored = ini.ReadString(SelectionSection, SelectionSection);
    // Writes only when the stored selection names no profile or differs in more than letter case.
    // The name is returned whatever Save gives.
    if (!name.empty() && !EqualsIgnoringCase(name, stored)) {
        ini.WriteString(SelectionSection, SelectionSection, name);
        Save();
    }
    return name;
}

bool TProfileFile::Save() {
    // An unreadable file is never written, so saving cannot replace it with the empty or partial
    // list that was loaded.
    if (unreadable)
        return false;
    detail::CreateFolderOf(path);
    // The file holds a password: only its owner may read it, whatever mode it had. Done before the
    // replace, which gives the new file the mode of the old one.
    detail::RestrictToOwner(path);
    return ini.SaveAs(path);
}

} // namespace profiles
