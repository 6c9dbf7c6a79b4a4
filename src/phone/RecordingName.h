// Where a call recording goes: a folder per profile under the data folder, one numbered file per
// recording and day.
#pragma once

#include <chrono>
#include <string>

namespace phone {

// A profile name as one folder name: trimmed; control characters, the separators and the characters
// that shells and other systems' file names refuse become "_", and so does a name of dots alone.
std::string SafeFolderName(const std::string& profileName);

// "<data folder>recording/<profile>/<yyyy>_<mm>_<dd>_<nnnn>.wav" with the first number from 0000 that
// no file has yet; the folders are made when missing. Empty when they cannot be made, or when all ten
// thousand names of the day are taken (a recording never replaces another).
std::string RecordingFileName(const std::string& dataFolder, const std::string& profileName,
                              std::chrono::year_month_day today);

} // namespace phone
