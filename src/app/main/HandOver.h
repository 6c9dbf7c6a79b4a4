// Hand-over of a second start's first parameter through the InterProcess key of the main settings
// file, and the reading of a call link ("callto://123/", "tel:123", "sip:bob@host") as a number.
#pragma once

#include <optional>
#include <string>

namespace mainform {

// The number a text dials, or nothing: a text without ":" (a bare number, a switch) never dials.
std::optional<std::string> NumberFromLink(const std::string& text);

// Second instance: stores the parameter as InterProcess in section Main. Errors are ignored (false).
bool WriteHandOver(const std::string& settingsPath, const std::string& parameter);

// Running instance: reads InterProcess (empty when absent) and removes it from the file.
std::string TakeHandOver(const std::string& settingsPath);

} // namespace mainform
