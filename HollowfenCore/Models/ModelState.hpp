#pragma once

#include <string>

namespace hollowfen {

enum class ModelState { unloading, unloaded, loading, loaded, prewarming, prewarmed, downloading, downloaded };

// "Unloading", "Unloaded", "Loading", "Loaded", "Specializing", "Specialized",
// "Downloading", "Downloaded".
std::string description(ModelState state);
// True while an operation is under way.
bool isBusy(ModelState state);

}  // namespace hollowfen
