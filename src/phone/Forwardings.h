// The forwarding target of each account profile: the number its calls go to while diversion is on,
// kept in section Forwards of the main settings file (key: the profile's name). Qt-free; main thread.
#pragma once

#include <string>
#include <vector>

namespace phone {

class TForwardings {
public:
    explicit TForwardings(std::string settingsPath) : path(std::move(settingsPath)) {}

    struct TRow {
        std::string Target; // empty: none
        std::string Profile;
        bool operator==(const TRow&) const = default;
    };
    // One row per profile, in the order given.
    std::vector<TRow> Rows(const std::vector<std::string>& profiles) const;
    // Empty when the profile has none or the file cannot be read.
    std::string Target(const std::string& profile) const;
    // False when the file could not be written; it is then left as it was.
    bool Store(const std::string& profile, const std::string& target) const;

private:
    std::string path;
};

} // namespace phone
