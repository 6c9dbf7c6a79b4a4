// The about box's text.
#include "AboutBox.h"

#include "ErrorReporting.h"

#include <alsa/asoundlib.h>
#include <elfutils/libdwfl.h>
#include <pulse/version.h>
#include <sndfile.h>

#include <QtGlobal>

namespace mainform {

// Builds rich text for a label: a heading with name and version, the licence line, the driver's
// words or "none open" when the string is empty, then one line per library with its version, each
// ended by "<br>".
QString AboutText(const QString& driver) {
    QString text =
        QString("<h3>%1 %2</h3><p>%3</p>")
            .arg(ProgramName, ProgramVersion, QObject::tr("A softphone around a CAPI 2.0 driver."));
    text += "<p>" + QObject::tr("Licence: %1").arg(CALLWRIGHT_LICENCE) + "</p>";
    text += "<p>" +
            QObject::tr("Telephony driver: %1").arg(driver.isEmpty() ? QObject::tr("none open") : driver) +
            "</p>";
    // Each version is asked of the library at run time rather than taken from its headers, so the
    // box shows the libraries actually loaded; dwfl_version with a null session reports the
    // library's own version.
    const std::pair<QString, QString> libraries[] = {
        {"Qt", qVersion()},
        {"PulseAudio", pa_get_library_version()},
        {"ALSA", snd_asoundlib_version()},
        {"libsndfile", sf_version_string()},
        {"elfutils", dwfl_version(nullptr)},
    };
    text += "<p>" + QObject::tr("Libraries:") + "<br>";
    for (const auto& [name, version] : libraries)
        text += name + " " + version + "<br>";
    return text + "</p>";
}

} // namespace mainform
