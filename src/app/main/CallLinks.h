// Registration of the program as the user's handler of call links ("callto", "sip", "tel"): a desktop
// entry in $XDG_DATA_HOME/applications and the x-scheme-handler defaults in $XDG_CONFIG_HOME/mimeapps.list.
// Plain file work on the caller's thread; every error reads as "not registered" or a false result.
#pragma once

#include <string>
#include <vector>

namespace mainform {

struct TXdgHomes {
    std::string DataHome;   // $XDG_DATA_HOME, else ~/.local/share
    std::string ConfigHome; // $XDG_CONFIG_HOME, else ~/.config
};
TXdgHomes UserXdgHomes();

const std::vector<std::string>& CallLinkSchemes(); // "callto", "sip", "tel"

class TCallLinks {
public:
    TCallLinks(TXdgHomes homes, std::string programPath, std::string baseName);

    bool Register(const std::string& scheme);
    // True when the scheme's default handler is our desktop entry and that entry starts this program.
    bool IsRegistered(const std::string& scheme) const;
    // Only a registration of ours is removed; the desktop entry goes with the last scheme.
    bool Unregister(const std::string& scheme);

    std::string DesktopFilePath() const;
    std::string MimeAppsPath() const;
    std::string DesktopFileName() const; // base name + "-calllinks.desktop"
    std::string ExecLine() const;        // the quoted program path followed by " %u"

private:
    TXdgHomes homes;
    std::string programPath;
    std::string baseName;
};

} // namespace mainform
