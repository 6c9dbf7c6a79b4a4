// Fuzz target: any bytes as a profile file, and as the text of the settings the store parses. A
// profile read from any file and written back must read back the same after that first write.
#include "Codecs.h"
#include "PasswordScrambler.h"
#include "ProfileFile.h"
#include "ProviderImage.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <unistd.h>

namespace {

// One scratch file for the whole run, removed when the fuzzer exits.
struct ScratchFile {
    std::string path;
    ScratchFile() {
        const char* folder = std::getenv("TMPDIR");
        path = std::string(folder && *folder ? folder : "/tmp") + "/profile-fuzz-XXXXXX";
        const int fd = mkstemp(path.data());
        if (fd >= 0)
            close(fd);
    }
    ~ScratchFile() { unlink(path.c_str()); }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace profiles;
    // Long files only repeat what short ones find, at a fraction of the speed.
    if (size > 4096)
        return 0;
    static const ScratchFile scratch;
    const std::string& path = scratch.path;
    const std::string text(reinterpret_cast<const char*>(data), size);

    UnscramblePassword(text);
    ParseCodecs(text);
    ProviderImageIndex(text, text);
    IsValidProfileName(text);

    if (FILE* file = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data, 1, size, file);
        std::fclose(file);
    }
    ReadSelectedProfile(path);
    TProfileFile file(path);
    platform::IniFile& ini = file.Ini();
    std::vector<std::string> names = ProfileNames(ini);
    SortProfileNames(ini, names, TProfilesSort::ByUseCount);
    names.resize(std::min<std::size_t>(names.size(), 3));
    for (const std::string& name : names) {
        const TProfile fromFile = ReadProfile(ini, name);
        WriteProfile(ini, name, fromFile);
        const TProfile once = ReadProfile(ini, name);
        WriteProfile(ini, name, once);
        if (!(ReadProfile(ini, name) == once))
            __builtin_trap();
    }
    return 0;
}
