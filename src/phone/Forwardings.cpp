/*
 * Reads and writes forwarding targets in the Forwards section of the settings file, keyed by
 * profile name. Each method opens the file again at path, so nothing is kept between calls. Rows
 * and Target only read it, and Store changes a single key and then saves the whole file.
 */
#include "Forwardings.h"

#include "IniFile.h"

namespace phone {
namespace {
constexpr const char* section = "Forwards";
} // namespace

std::vector<TForwardings::TRow> TForwardings::Rows(const std::vector<std::string>& profiles) const {
    const platform::IniFile ini(path);
    std::vector<TRow> rows;
    for (const std::string& profile : profiles)
        rows.push_back({ini.ReadString(section, profile), profile});
    return rows;
}

std::string TForwardings::Target(const std::string& profile) const {
    return platform::IniFile(path).ReadString(section, profile);
}

bool TForwardings::Store(const std::string& profile, const std::string& target) const {
    platform::IniFile ini(path);
    ini.WriteString(section, profile, target);
    // The save goes back to the file it was read from, and its result is Store's result.
    return ini.SaveAs(path);
}

} // namespace phone
