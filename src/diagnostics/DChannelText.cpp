// Number prefixes and the decoder's octets-to-text conversion.
#include "DChannelDecoder.h"

#include "CapiText.h"

#include <mutex>

namespace DChannel {

namespace {
std::mutex prefixLock;
std::string internationalPrefix;
std::string nationalPrefix;
} // namespace

void SetInternationalPrefix(const std::string& prefix) {
    std::lock_guard lock(prefixLock);
    internationalPrefix = prefix;
}

void SetNationalPrefix(const std::string& prefix) {
    std::lock_guard lock(prefixLock);
    nationalPrefix = prefix;
}

std::string InternationalPrefix() {
    std::lock_guard lock(prefixLock);
    return internationalPrefix;
}

std::string NationalPrefix() {
    std::lock_guard lock(prefixLock);
    return nationalPrefix;
}

namespace {
// The decoder's looser test: every octet from 0x80 up starts a sequence of continuation octets and
// at least one such sequence occurs.
bool looksLikeUtf8(Octets octets) {
    bool sequenceSeen = false;
    size_t i = 0;
    while (i < octets.size()) {
        const uint8_t lead = octets[i];
        if (lead < 0x80) {
            ++i;
            continue;
        }
        const size_t n = lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : lead <= 0xF7 ? 4 : 0;
        if (n == 0 || n > octets.size() - i)
            return false;
        for (size_t k = 1; k < n; ++k)
            if (octets[i + k] < 0x80 || octets[i + k] > 0xBF)
                return false;
        sequenceSeen = true;
        i += n;
    }
    return sequenceSeen;
}
} // namespace

std::string TextFromOctets(Octets octets) {
    for (size_t i = 0; i < octets.size(); ++i)
        if (octets[i] == 0) {
            octets = octets.first(i);
            break;
        }
    // Strings of the program are valid UTF-8: octets that only look like it go through the code page.
    if (looksLikeUtf8(octets) && CapiText::IsUtf8(octets))
        return std::string(reinterpret_cast<const char*>(octets.data()), octets.size());
    return CapiText::AnsiToUtf8(octets);
}

} // namespace DChannel
