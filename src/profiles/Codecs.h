// The codec list of a profile: the stored text "107,8,-0,..." (order of preference, "-" = offered no
// more), the texts of the list box, and moving a line up or down. Any thread.
#pragma once

#include <string>
#include <vector>

namespace profiles {

inline constexpr const char* DefaultCodecs = "107,8,0,2,3,97,110,111,9,-112,-113,-114";

// One line of the codec list: the codec's number and whether it is offered.
struct TCodecEntry {
    int Number = 0;
    bool Enabled = true;
    bool operator==(const TCodecEntry&) const = default;
};

bool IsKnownCodec(int number);

// Keeps the known numbers in their order (a repeated number only once), then appends each of
// 107, 110, 9, 111, 112, 113, 114 that is missing, switched off.
std::vector<TCodecEntry> ParseCodecs(const std::string& text);
std::string FormatCodecs(const std::vector<TCodecEntry>& codecs);

// The list box text of a codec; Opus shows the rate used at sampleRate, Speex the profile's rate.
// Empty for an unknown number.
std::string CodecText(int number, int speexBandwidth, int sampleRate);

// Moves the line at index one place up (delta -1) or down (+1), not past either end. Returns the
// line's new index (the one to keep selected).
int MoveCodec(std::vector<TCodecEntry>& codecs, int index, int delta);

} // namespace profiles
