#include "AudioCommon/Errors/AudioModelError.hpp"

namespace audiocommon {

std::string describe(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& caught) {
        return caught.what();
    } catch (...) {
        return "unknown error";
    }
}

AudioModelError AudioModelError::modelLoadFailed(const std::string& modelId, const std::string& reason,
                                                 std::exception_ptr underlying) {
    std::string text = "Failed to load model '" + modelId + "': " + reason;
    if (underlying) text += " (" + describe(underlying) + ")";
    return {Kind::modelLoadFailed, text, underlying};
}

AudioModelError AudioModelError::weightLoadingFailed(const std::string& path, std::exception_ptr underlying) {
    std::string text = "Failed to load weights from '" + path + "'";
    if (underlying) text += ": " + describe(underlying);
    return {Kind::weightLoadingFailed, text, underlying};
}

AudioModelError AudioModelError::inferenceFailed(const std::string& operation, const std::string& reason) {
    return {Kind::inferenceFailed, "Inference failed during " + operation + ": " + reason, nullptr};
}

AudioModelError AudioModelError::invalidConfiguration(const std::string& model, const std::string& reason) {
    return {Kind::invalidConfiguration, "Invalid configuration for '" + model + "': " + reason, nullptr};
}

AudioModelError AudioModelError::voiceNotFound(const std::string& voice, const std::string& searchPath) {
    return {Kind::voiceNotFound, "Voice preset '" + voice + "' not found at '" + searchPath + "'", nullptr};
}

}  // namespace audiocommon
