// The about box's text: the program's name, version and licence, the telephony driver in use, and the
// libraries the program runs on with their versions. Main thread.
#pragma once

#include <QString>

namespace mainform {

inline constexpr const char* ProgramName = "Callwright";

// driver: the driver's own words (manufacturer and version), empty without an open device.
QString AboutText(const QString& driver);

} // namespace mainform
