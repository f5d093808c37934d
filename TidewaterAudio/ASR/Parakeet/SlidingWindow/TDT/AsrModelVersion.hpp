#pragma once

#include <cstdint>

#include "TidewaterAudio/Repo.hpp"

namespace tidewater {

enum class AsrModelVersion { v2, v3, tdtCtc110m, tdtJa };

namespace AsrModelVersions {

Repo repo(AsrModelVersion version);
std::int64_t blankId(AsrModelVersion version);
std::int64_t encoderHiddenSize(AsrModelVersion version);
std::int64_t decoderLayers(AsrModelVersion version);
bool hasFusedEncoder(AsrModelVersion version);

}  // namespace AsrModelVersions
}  // namespace tidewater
