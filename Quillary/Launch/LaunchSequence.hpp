#pragma once

#include <optional>
#include <string>
#include <vector>

#include "QuillaryCore/Models/Settings.hpp"

// The work main does before any window exists: the snapshot argument, the
// migrations from the former product, the settings and the interface
// language. Every step absorbs its own failures; none stops the launch.
namespace quillary::app::LaunchSequence {

// The folder after the first "--snapshot", taken as given; none when
// "--snapshot" is absent or the last argument. `arguments` excludes the
// program path.
std::optional<std::string> snapshotDirectory(const std::vector<std::string>& arguments);
// The arguments that are links of the application's scheme, in order.
std::vector<std::string> schemeLinks(const std::vector<std::string>& arguments);

struct Launched {
    // settings.yaml as the migrations left it (defaults when unreadable):
    // read once here and handed on, so the launch does not read it again.
    Settings settings;
    std::string language;
};

// Data folder, keychain, webhook secrets, one-off entries, settings and
// language, in that order, on the calling thread.
Launched runMigrationsAndLanguage();

}  // namespace quillary::app::LaunchSequence
