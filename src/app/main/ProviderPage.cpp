/*
 * Finds the provider preset that belongs to the profile selected in the profile file, and decides
 * from it whether a provider web page is expected at start. That is only when the web view may
 * run, the preset has a URL, and that URL is not an MJPEG picture stream. The profile file and the
 * preset file are read again on each call.
 */
#include "ProviderPage.h"

#include "ProfileFile.h"

#include <QUrl>

#include <filesystem>
#include <unistd.h>

namespace mainform {

std::optional<profiles::TProviderPreset> PresetOfSelectedProfile(const TStartup& startup) {
    const auto profile = profiles::ReadSelectedProfile(startup.ProfileFilePath());
    if (!profile)
        return std::nullopt;
    // A provider.ini in the data folder takes precedence over the one shipped in the resources
    // folder.
    std::string presetFile = startup.DataFolder + "provider.ini";
    if (!std::filesystem::exists(presetFile))
        presetFile = startup.ResourcesFolder + "provider.ini";
    return profiles::PresetOfProfile(profiles::ReadProviderPresets(presetFile), profile->Gateway,
                                     profile->Realm);
}

bool IsPictureStream(const QString& url) {
    const QString path = QUrl(url).path();
    return path.endsWith(".mjpg", Qt::CaseInsensitive) || path.endsWith(".mjpeg", Qt::CaseInsensitive);
}

bool WebViewMayRun() {
    // Under root (effective user 0) the web view may run only when QTWEBENGINE_DISABLE_SANDBOX is
    // set.
    return ::geteuid() != 0 || !qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX");
}

bool WebPageExpectedAtStart(const TStartup& startup) {
    if (!WebViewMayRun())
        return false;
    const auto preset = PresetOfSelectedProfile(startup);
    // No selected profile or no matching preset gives false.
    return preset && !preset->URL.empty() && !IsPictureStream(QString::fromStdString(preset->URL));
}

} // namespace mainform
