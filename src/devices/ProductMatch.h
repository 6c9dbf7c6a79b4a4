// Whether a HID device belongs to a sound device: its product name against the sound device's name.
#pragma once

#include <string>

namespace devices {

// Both names trimmed; a sound device name "Microphone (X)" stands for X. Names longer than eight
// characters compare their ends, shorter ones their starts, over the length of the shorter name. An
// empty sound device name matches nothing.
bool ProductNameMatches(const std::string& productName, const std::string& soundDeviceName);

} // namespace devices
