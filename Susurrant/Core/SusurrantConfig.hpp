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

// What the pipeline's main class reads once while it sets itself up. Absent
// entries are resolved by that reader: a stage left empty becomes the
// package's own, absent compute options the defaults of this machine. The
// stages and filters are shared with the main class, not copied.
class SusurrantConfig {
public:
    std::optional<std::string> model;
    std::optional<std::filesystem::path> downloadBase;
    std::optional<std::string> modelRepo;
    // Held only in memory; never logged.
    std::optional<std::string> modelToken;
    std::optional<std::string> modelEndpoint;
    std::optional<std::string> modelFolder;
    std::optional<std::filesystem::path> tokenizerFolder;
    std::optional<ModelComputeOptions> computeOptions;
    std::optional<AudioInputConfig> audioInputConfig;
    std::shared_ptr<AudioProcessing> audioProcessor;
    std::shared_ptr<FeatureExtracting> featureExtractor;
    std::shared_ptr<AudioEncoding> audioEncoder;
    std::shared_ptr<TextDecoding> textDecoder;
    // Present, even empty, it replaces the decoder's own list.
    std::optional<std::vector<std::shared_ptr<const LogitsFiltering>>> logitsFilters;
    std::shared_ptr<SegmentSeeking> segmentSeeker;
    std::shared_ptr<VoiceActivityDetector> voiceActivityDetector;
    bool verbose = true;
    hollowfen::Logging::LogLevel logLevel = hollowfen::Logging::LogLevel::info;
    std::optional<bool> prewarm;
    std::optional<bool> load;
    bool download = true;
    bool useBackgroundDownloadSession = false;

    static inline const std::string defaultModelRepo = "veruvedavora/susurrant-coreml";

    // `logLevel` when verbose, else none.
    hollowfen::Logging::LogLevel effectiveLogLevel() const;
    // An absent `load` loads when a local model folder is given.
    bool shouldLoad() const;
    bool shouldPrewarm() const { return prewarm.value_or(false); }
    std::string resolvedModelRepo() const { return modelRepo.value_or(defaultModelRepo); }
    // The tokenizer folder, else the download base, else none.
    std::optional<std::filesystem::path> resolvedTokenizerFolder() const;
    ModelComputeOptions resolvedComputeOptions() const { return computeOptions.value_or(ModelComputeOptions()); }
};

}  // namespace susurrant
