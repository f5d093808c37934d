#include "HollowfenCore/Models/ModelManager.hpp"

#include <utility>

#include <fmt/format.h>

#include "HollowfenCore/Core/HollowfenCoreError.hpp"
#include "HollowfenCore/Logging/Logging.hpp"

namespace hollowfen {

ModelManager::ModelManager(std::shared_ptr<ModelLoader> loader, std::shared_ptr<ModelDownloader> downloader)
    : loader_(std::move(loader)), downloader_(std::move(downloader)) {}

std::string ModelManager::tag() const { return fmt::format("[{}]", loggerName()); }

ModelState ModelManager::modelState() const {
    std::lock_guard guard(lock_);
    return modelState_;
}

ModelManager::StateCallback ModelManager::modelStateCallback() const {
    std::lock_guard guard(lock_);
    return modelStateCallback_;
}

void ModelManager::setModelStateCallback(StateCallback callback) {
    std::lock_guard guard(lock_);
    modelStateCallback_ = std::move(callback);
}

std::optional<std::filesystem::path> ModelManager::modelPath() const {
    std::lock_guard guard(lock_);
    return modelPath_;
}

std::optional<std::filesystem::path> ModelManager::modelFolder() const {
    if (auto folder = loader_->modelFolder()) return std::filesystem::path(*folder);
    return std::nullopt;
}

bool ModelManager::isAvailable() const {
    ModelState state = modelState();
    return state == ModelState::loading || state == ModelState::loaded || state == ModelState::downloaded;
}

bool ModelManager::isLoaded() const { return modelState() == ModelState::loaded; }

void ModelManager::setState(ModelState state) {
    ModelState old;
    StateCallback callback;
    {
        std::lock_guard guard(lock_);
        old = std::exchange(modelState_, state);
        callback = modelStateCallback_;
    }
    if (old != state && callback) callback(old, state);
}

std::string ModelManager::pathToLoad() const {
    if (auto path = modelPath()) return path->string();
    if (auto folder = loader_->modelFolder()) return *folder;
    throw HollowfenCoreError::invalidConfiguration(
        "No model path available. Call downloadModels() first, or provide modelFolder.");
}

void ModelManager::downloadModels(const HubProgressHandler& progressCallback) {
    ModelState state = modelState();
    if (state != ModelState::unloaded) {
        Logging::debug(tag() + " Models already downloaded (state: " + description(state) + "), skipping download");
        return;
    }
    if (auto folder = loader_->modelFolder()) {
        Logging::debug(tag() + " modelFolder is set, skipping download");
        {
            std::lock_guard guard(lock_);
            modelPath_ = std::filesystem::path(*folder);
        }
        setState(ModelState::downloaded);
        return;
    }
    Logging::info(tag() + " Starting download process...");
    setState(ModelState::downloading);
    std::string path;
    try {
        path = loader_->resolveModels(*downloader_, progressCallback);
    } catch (const std::exception& error) {
        setState(ModelState::unloaded);
        Logging::error(tag() + " Failed to download models: " + error.what());
        throw;
    }
    {
        std::lock_guard guard(lock_);
        modelPath_ = std::filesystem::path(path);
    }
    setState(ModelState::downloaded);
    Logging::info(tag() + " Models downloaded to " + path);
}

void ModelManager::prewarmModels() {
    if (modelState() == ModelState::unloaded) downloadModels();
    const std::string path = pathToLoad();
    ModelState state = modelState();
    if (state == ModelState::prewarmed) {
        Logging::debug(tag() + " Models already prewarmed, skipping");
        return;
    }
    if (state != ModelState::downloaded) {
        throw HollowfenCoreError::invalidConfiguration("Cannot prewarm in state: " + description(state));
    }
    setState(ModelState::prewarming);
    try {
        loader_->load(path, true);
    } catch (const std::exception& error) {
        setState(ModelState::unloaded);
        Logging::error(tag() + " Failed to prewarm models: " + error.what());
        throw;
    }
    setState(ModelState::prewarmed);
    Logging::info(tag() + " Models prewarmed successfully");
}

void ModelManager::loadModels() {
    if (modelState() == ModelState::unloaded) downloadModels();
    const std::string path = pathToLoad();
    ModelState state = modelState();
    if (state == ModelState::loaded) {
        Logging::debug(tag() + " Models already loaded, skipping");
        return;
    }
    if (state != ModelState::downloaded && state != ModelState::prewarmed) {
        throw HollowfenCoreError::invalidConfiguration("Cannot load in state: " + description(state));
    }
    setState(ModelState::loading);
    try {
        loader_->load(path, false);
    } catch (const std::exception& error) {
        setState(ModelState::unloaded);
        Logging::error(tag() + " Failed to load models: " + error.what());
        throw;
    }
    setState(ModelState::loaded);
    Logging::info(tag() + " Models loaded successfully");
}

void ModelManager::unloadModels() {
    ModelState state = modelState();
    if (state != ModelState::loaded && state != ModelState::prewarmed) return;
    setState(ModelState::unloading);
    loader_->unload();
    setState(ModelState::unloaded);
}

void ModelManager::ensureModelsLoaded() {
    if (modelState() == ModelState::loaded) return;
    coordinator_.run([this] {
        if (modelState() == ModelState::loaded) return;
        downloadModels();
        loadModels();
    });
}

}  // namespace hollowfen
