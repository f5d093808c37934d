#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "HollowfenCore/Logging/Logging.hpp"
#include "Susurrant/Core/Audio/AudioInputConfig.hpp"
#include "Susurrant/Core/Audio/AudioProcessing.hpp"
#include "Susurrant/Core/Audio/VoiceActivityDetector.hpp"
#include "Susurrant/Core/AudioEncoding.hpp"
#include "Susurrant/Core/FeatureExtracting.hpp"
#include "Susurrant/Core/ModelComputeOptions.hpp"
#include "Susurrant/Core/Text/LogitsFiltering.hpp"
#include "Susurrant/Core/Text/SegmentSeeking.hpp"
#include "Susurrant/Core/TextDecoding.hpp"

namespace susurrant {

// Everything the main class reads once while it sets itself up. Absent
// entries become the package's own stages and defaults; the stage objects
// given here are shared with the main class, not copied.
struct SusurrantConfig {
    std::optional<std::string> model;                 // variant name or search pattern
    std::optional<std::filesystem::path> downloadBase;
    std::optional<std::string> modelRepo;             // none: "veruvedavora/susurrant-coreml"
    std::optional<std::string> modelToken;
    std::optional<std::string> modelEndpoint;         // none: the public hub
    std::optional<std::string> modelFolder;           // a local folder: nothing is fetched
    std::optional<std::filesystem::path> tokenizerFolder;  // none: downloadBase
    std::optional<ModelComputeOptions> computeOptions;
    std::optional<AudioInputConfig> audioInputConfig;
    std::shared_ptr<AudioProcessing> audioProcessor;
    std::shared_ptr<FeatureExtracting> featureExtractor;
    std::shared_ptr<AudioEncoding> audioEncoder;
    std::shared_ptr<TextDecoding> textDecoder;
    std::optional<std::vector<std::shared_ptr<const LogitsFiltering>>> logitsFilters;
    std::shared_ptr<SegmentSeeking> segmentSeeker;
    std::shared_ptr<VoiceActivityDetector> voiceActivityDetector;
    bool verbose = true;
    hollowfen::Logging::LogLevel logLevel = hollowfen::Logging::LogLevel::info;
    std::optional<bool> prewarm;
    std::optional<bool> load;   // none: load when modelFolder is given
    bool download = true;       // without modelFolder: fetch the variant
    bool useBackgroundDownloadSession = false;
};

}  // namespace susurrant
