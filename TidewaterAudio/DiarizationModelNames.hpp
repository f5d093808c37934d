#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace tidewater {

struct SortformerConfig;
class Repo;

// The diarization families of the toolkit's model file names.
namespace ModelNames {

namespace Diarizer {
inline constexpr std::string_view segmentation = "pyannote_segmentation";
inline constexpr std::string_view embedding = "wespeaker_v2";
inline constexpr std::string_view segmentationFile = "pyannote_segmentation.mlmodelc";
inline constexpr std::string_view embeddingFile = "wespeaker_v2.mlmodelc";
const std::set<std::string>& requiredModels();
}  // namespace Diarizer

namespace OfflineDiarizer {
inline constexpr std::string_view segmentation = "Segmentation";
inline constexpr std::string_view fbank = "FBank";
inline constexpr std::string_view embedding = "Embedding";
inline constexpr std::string_view pldaRho = "PldaRho";
inline constexpr std::string_view segmentationFile = "Segmentation.mlmodelc";
inline constexpr std::string_view fbankFile = "FBank.mlmodelc";
inline constexpr std::string_view embeddingFile = "Embedding.mlmodelc";
inline constexpr std::string_view pldaRhoFile = "PldaRho.mlmodelc";
inline constexpr std::string_view segmentationPath = segmentationFile;
inline constexpr std::string_view fbankPath = fbankFile;
inline constexpr std::string_view embeddingPath = embeddingFile;
inline constexpr std::string_view pldaRhoPath = pldaRhoFile;
inline constexpr std::string_view pldaParameters = "plda-parameters.json";
const std::set<std::string>& requiredModels();
}  // namespace OfflineDiarizer

namespace Sortformer {

enum class ModelPrecision { fp16, palettized };
std::string rawValue(ModelPrecision precision);
std::string subdirectory(ModelPrecision precision);
const std::vector<ModelPrecision>& allPrecisions();

enum class Variant { fastV2, fastV2_1, balancedV2, balancedV2_1, highContextV2, highContextV2_1, efficientV2_1 };
const std::vector<Variant>& allVariants();
// The bundle's base name.
std::string name(Variant variant);
SortformerConfig defaultConfiguration(Variant variant);
std::string fileName(Variant variant, ModelPrecision precision = ModelPrecision::fp16);
// Whether a configuration fits this variant's model: the same window, FIFO
// length and a speaker cache of 188.
bool isCompatible(Variant variant, const SortformerConfig& configuration);

inline constexpr std::string_view modelsSubdirectory = "v3/fp16";
inline constexpr Variant defaultVariant = Variant::fastV2_1;
inline constexpr std::string_view defaultBundle = "v3/fp16/Sortformer_v2.1.mlmodelc";
inline constexpr std::string_view offlineModelName = "SortformerOffline_v2.1";
// Built on every read.
std::set<std::string> requiredModels();
std::string bundle(Variant variant);
std::string bundle(Variant variant, ModelPrecision precision);
std::optional<std::string> bundle(const SortformerConfig& configuration);
std::string offlineBundle(ModelPrecision precision);

}  // namespace Sortformer

namespace LSEEND {

enum class Variant { ami, callhome, dihard2, dihard3 };
const std::vector<Variant>& allVariants();
std::string shortName(Variant variant);
// "ls_eend_" + short name; also the variant's description.
std::string name(Variant variant);
Repo repo(Variant variant);

enum class StepSize { step100ms = 1, step200ms = 2, step300ms = 3, step400ms = 4, step500ms = 5 };
const std::vector<StepSize>& allStepSizes();
// 1 to 5; nothing for any other number.
std::optional<StepSize> stepSize(int rawValue);
// "100ms" … "500ms".
std::string description(StepSize step);

std::string name(Variant variant, StepSize step);
std::string fileName(Variant variant, StepSize step);

inline constexpr Variant defaultVariant = Variant::dihard3;
inline constexpr StepSize defaultStep = StepSize::step100ms;
std::vector<std::string> defaultBundle();
std::vector<std::string> bundle(Variant variant, StepSize step);
// Every variant at every step; built on every read.
std::set<std::string> requiredModels();

}  // namespace LSEEND

}  // namespace ModelNames
}  // namespace tidewater
