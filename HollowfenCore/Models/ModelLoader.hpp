#pragma once

#include <optional>
#include <string>

#include "HollowfenCore/Hub/HubProgress.hpp"

namespace hollowfen {

class ModelDownloader;

// What a model family supplies to a ModelManager: how its models are made
// available, loaded and released. Calls block the manager's worker thread.
class ModelLoader {
public:
    virtual ~ModelLoader() = default;
    // A folder that already holds the models; when set, nothing is downloaded.
    virtual std::optional<std::string> modelFolder() const = 0;
    // Makes the models available locally and returns the folder to load from.
    virtual std::string resolveModels(const ModelDownloader& downloader, const HubProgressHandler& progressCallback) = 0;
    // With `prewarm`, only prepares the models so that a later load is fast.
    virtual void load(const std::string& path, bool prewarm) = 0;
    virtual void unload() = 0;
};

}  // namespace hollowfen
