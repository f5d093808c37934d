#include "Susurrant/Core/SusurrantConfig.hpp"

namespace susurrant {

hollowfen::Logging::LogLevel SusurrantConfig::effectiveLogLevel() const {
    return verbose ? logLevel : hollowfen::Logging::LogLevel::none;
}

bool SusurrantConfig::shouldLoad() const { return load.value_or(modelFolder.has_value()); }

std::optional<std::filesystem::path> SusurrantConfig::resolvedTokenizerFolder() const {
    return tokenizerFolder ? tokenizerFolder : downloadBase;
}

}  // namespace susurrant
