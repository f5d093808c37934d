#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "HollowfenCore/Models/LoadModelsCoordinator.hpp"
#include "HollowfenCore/Models/ModelDownloader.hpp"
#include "HollowfenCore/Models/ModelLoader.hpp"
#include "HollowfenCore/Models/ModelState.hpp"

namespace hollowfen {

// Keeps one set of models through download, prewarming, loading and
// unloading, refuses steps that do not fit the current state and reports
// every change of state. Only ensureModelsLoaded is meant for concurrent
// callers; the other steps are run by one caller at a time.
class ModelManager {
public:
    using StateCallback = std::function<void(ModelState oldState, ModelState newState)>;

    ModelManager(std::shared_ptr<ModelLoader> loader, std::shared_ptr<ModelDownloader> downloader);
    virtual ~ModelManager() = default;

    virtual ModelState modelState() const;
    virtual StateCallback modelStateCallback() const;
    virtual void setModelStateCallback(StateCallback callback);
    virtual std::optional<std::filesystem::path> modelPath() const;
    virtual std::optional<std::filesystem::path> modelFolder() const;

    // Returns once the models are loaded. Callers that arrive while a load
    // runs wait for that run and share its outcome.
    virtual void ensureModelsLoaded();
    virtual void downloadModels(const HubProgressHandler& progressCallback = {});
    virtual void prewarmModels();
    virtual void loadModels();
    virtual void unloadModels();

    virtual bool isAvailable() const;
    virtual bool isLoaded() const;

protected:
    // The name log lines begin with; a subclass gives its own.
    virtual std::string loggerName() const { return "ModelManager"; }

private:
    void setState(ModelState state);
    std::string pathToLoad() const;
    std::string tag() const;

    std::shared_ptr<ModelLoader> loader_;
    std::shared_ptr<ModelDownloader> downloader_;

    mutable std::mutex lock_;  // guards the three fields below, never held while calling out
    ModelState modelState_ = ModelState::unloaded;
    StateCallback modelStateCallback_;
    std::optional<std::filesystem::path> modelPath_;

    LoadModelsCoordinator coordinator_;
};

}  // namespace hollowfen
