// What the configuration wizard writes into the profile file when the user confirms, and the values a
// provider's sign-up page hands back. Qt-free; any thread, one object per thread.
#pragma once

#include "ProfileFile.h"

#include <optional>
#include <string>

namespace profiles {

struct TWizardAccount {
    std::string ProfileName; // ignored in existing-configuration mode
    std::string UserName;
    std::string AuthName;
    std::string Password;
    std::string DisplayName; // the application's title
    // Server settings, written only for a new profile.
    std::string Registrar;
    std::string Realm;
    std::string STUN;
    std::string Codecs; // the chosen preset's list; empty for the default
    bool LowCPU = false;
    bool Register = true;
};

// The section name the wizard writes to: an empty or reserved name becomes "Settings".
std::string WizardProfileName(const std::string& typed);

// Writes the account into the file. A new profile (existing == false) is selected and gets the server
// and media settings; an existing one (the selected profile) gets only the user data. The file is
// re-read first, so other profiles stay as they are. Returns the section written, or nothing when
// the file could not be saved.
std::optional<std::string> WriteWizardAccount(TProfileFile& file, const TWizardAccount& account,
                                              bool existing);

// A sign-up result: the query of a request for /register.
struct TSignupResult {
    std::string Server;
    std::string UserName;
    std::string Password;
};
// The values of "server1", "username" and "password", each percent-decoded; nothing when the query is
// empty or the server or user name is missing.
std::optional<TSignupResult> ParseSignupQuery(const std::string& query);

} // namespace profiles
