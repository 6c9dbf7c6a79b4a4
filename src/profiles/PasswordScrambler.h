// Reversible scrambling of stored passwords (profile key PWD, main settings key GCPassword).
// Shared by the program and the SIP driver; this is obfuscation only, not protection.
#pragma once

#include <cstdint>
#include <string>

namespace profiles {

// The three 16-bit constants of the routine. Changing them makes every stored password unreadable.
inline constexpr std::uint16_t ScrambleStartKey = 0x5A3C;
inline constexpr std::uint16_t ScrambleMultiplier = 0x4E35;
inline constexpr std::uint16_t ScrambleAddend = 0x2B9D;

// UTF-8 password -> upper-case hexadecimal text, two digits per byte. Any thread.
std::string ScramblePassword(const std::string& password);

// Hexadecimal text -> password. Never fails: an odd last character is ignored, a pair that is not
// hexadecimal counts as 0, and bytes that are not valid UTF-8 become U+FFFD. Any thread.
std::string UnscramblePassword(const std::string& scrambled);

} // namespace profiles
