// Parsing, formatting and texts of the codec list.
#include "Codecs.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>

namespace profiles {
namespace {

struct KnownCodec {
    int number;
    const char* text; // for Opus and Speex the part before the rate
};

// The list box aligns the rates by padding the names.
constexpr std::array<KnownCodec, 15> knownCodecs{{
    {0, "G.711 u-Law, 64 kbps"},
    {2, "G.726-32,    32 kbps"},
    {3, "GSM,         13 kbps"},
    {8, "G.711 A-Law, 64 kbps"},
    {9, "G.722 WB,    64 kbps"},
    {18, "G.729,        8 kbps"},
    {97, "iLBC,        15 kbps"},
    {98, "AMR,       12.2 kbps"},
    {99, "AMR-WB,    23.8 kbps"},
    {107, "Opus,        "},
    {110, "Speex,       "},
    {111, "Speex WB,    "},
    {112, "G.726-16,    16 kbps"},
    {113, "G.726-24,    24 kbps"},
    {114, "G.726-40,    40 kbps"},
}};

// Codecs that a stored list gets appended when it lacks them; the older ones are left out on purpose.
constexpr std::array<int, 7> appendedCodecs{107, 110, 9, 111, 112, 113, 114};

std::string trim(const std::string& text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

// Reads one comma-separated item such as " -8 ". A leading minus switches the entry off. What
// remains must be decimal digits only, so "8x", "--8", "- 8", "-+8" and an empty item all give
// false. The digit test also keeps from_chars from accepting a second sign, and a value too large
// for int fails the errc check.
bool parseEntry(const std::string& item, TCodecEntry& entry) {
    std::string text = trim(item);
    entry.Enabled = true;
    if (!text.empty() && text[0] == '-') {
        entry.Enabled = false;
        text.erase(0, 1);
    }
    if (text.empty() || text[0] < '0' || text[0] > '9')
        return false;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), entry.Number);
    return error == std::errc() && end == text.data() + text.size();
}

std::string twoDigits(int value) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%02d", value);
    return buffer;
}

// Maps the sample rate to the Opus rate shown, in kbit/s: 8000 gives 10, 11025 and 16000 give 18,
// and every other rate gives 50.
int opusRate(int sampleRate) {
    if (sampleRate == 8000)
        return 10;
    if (sampleRate == 11025 || sampleRate == 16000)
        return 18;
    return 50;
}

bool contains(const std::vector<TCodecEntry>& codecs, int number) {
    return std::any_of(codecs.begin(), codecs.end(),
                       [&](const TCodecEntry& c) { return c.Number == number; });
}

} // namespace

bool IsKnownCodec(int number) {
    return std::any_of(knownCodecs.begin(), knownCodecs.end(),
                       [&](const KnownCodec& c) { return c.number == number; });
}

std::vector<TCodecEntry> ParseCodecs(const std::string& text) {
    std::vector<TCodecEntry> codecs;
    std::size_t start = 0;
    // The loop runs once more when start equals the size, so an empty text or a trailing comma
    // yields one empty item, which parseEntry rejects. For example, "8, -0,abc,8" keeps 8 on and 0
    // off, and drops abc and the repeated 8.
    while (start <= text.size()) {
        // find returns npos when no comma is left. Clamping it to the size makes the last item run
        // to the end and pushes start past the size, which ends the loop.
        const std::size_t comma = std::min(text.find(',', start), text.size());
        TCodecEntry entry;
        if (parseEntry(text.substr(start, comma - start), entry) && IsKnownCodec(entry.Number) &&
            !contains(codecs, entry.Number))
            codecs.push_back(entry);
        start = comma + 1;
    }
    // Missing codecs are appended in the order of appendedCodecs and switched off, so they are not
    // offered until the user enables them.
    for (const int number : appendedCodecs)
        if (!contains(codecs, number))
            codecs.push_back({number, false});
    return codecs;
}

std::string FormatCodecs(const std::vector<TCodecEntry>& codecs) {
    std::string text;
    for (const TCodecEntry& codec : codecs) {
        if (!text.empty())
            text += ',';
        if (!codec.Enabled)
            text += '-';
        text += std::to_string(codec.Number);
    }
    return text;
}

// An unknown number gives an empty text. For 111 the rate shown is twice the Speex bandwidth, so a
// bandwidth of 15 gives "Speex WB,    30 kbps". twoDigits pads one-digit rates, so a bandwidth of
// 2 shows as "02".
std::string CodecText(int number, int speexBandwidth, int sampleRate) {
    const auto it = std::find_if(knownCodecs.begin(), knownCodecs.end(),
                                 [&](const KnownCodec& c) { return c.number == number; });
    if (it == knownCodecs.end())
        return {};
    switch (number) {
    case 107:
        return it->text + twoDigits(opusRate(sampleRate)) + " kbps";
    case 110:
        return it->text + twoDigits(speexBandwidth) + " kbps";
    case 111:
        return it->text + twoDigits(2 * speexBandwidth) + " kbps";
    default:
        return it->text;
    }
}

// An index outside the list, or a move past either end, leaves the list unchanged and returns the
// index as given. With three lines, index 2 and delta +1 returns 2.
int MoveCodec(std::vector<TCodecEntry>& codecs, int index, int delta) {
    const int size = static_cast<int>(codecs.size());
    if (index < 0 || index >= size)
        return index;
    const int target = index + delta;
    if (target < 0 || target >= size)
        return index;
    std::swap(codecs[static_cast<std::size_t>(index)], codecs[static_cast<std::size_t>(target)]);
    return target;
}

} // namespace profiles
