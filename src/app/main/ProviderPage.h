// Where the provider page comes from and how it is shown, for the window and for the start-up, which
// has to know before the application exists whether the web view may be wanted.
#pragma once

#include "ProviderPresets.h"
#include "Startup.h"

#include <QString>

#include <optional>

namespace mainform {

// The preset that names the selected profile's server (the user's copy of the presets in the data
// folder, else the shipped one); nullopt without a profile or such a preset.
std::optional<profiles::TProviderPreset> PresetOfSelectedProfile(const TStartup& startup);

// A motion-JPEG address, by its path (a query after the file name does not hide it): it plays as a
// picture, not in the web view.
bool IsPictureStream(const QString& url);

// The web view's engine ends the whole process when it is started as root with its sandbox.
bool WebViewMayRun();

// Whether the web view should be able to show the selected profile's provider page. Its engine needs
// the graphics contexts shared from the start, and sharing them makes Qt load the GL driver at once.
bool WebPageExpectedAtStart(const TStartup& startup);

} // namespace mainform
