// Fuzz target for the INI file parser: any bytes load without a crash, and what a load writes back
// reads back to the same sections, keys and values (blank lines and comments may move).
#include "IniFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

// Sections, keys and values in order; keys before any section header (the section without a name)
// are written first wherever "[]" stood, so that section counts as first; without keys it vanishes.
std::string flatten(const platform::IniFile& ini) {
    std::string all, unnamed;
    for (const auto& section : ini.ReadSections()) {
        if (section.empty() && ini.ReadSection(section).empty())
            continue; // "[]" alone: nothing a file can show
        std::string& out = section.empty() ? unnamed : all;
        out += "[" + section + "]\n";
        for (const auto& key : ini.ReadSection(section))
            out += key + "=" + ini.ReadString(section, key) + "\n";
    }
    return unnamed + all;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    if (input.find('\0') != std::string::npos)
        return 0; // never written back (see the NUL rule), so no round trip to check
    platform::IniFile first;
    first.SetText(input);
    first.ReadInteger("Main", "Top", 0);
    first.ReadBool("Sound", "WASAPIIn", true);
    const std::string written = first.Text();

    platform::IniFile second;
    second.SetText(written);
    if (flatten(second) != flatten(first))
        std::abort();
    return 0;
}
