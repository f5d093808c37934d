#include "TidewaterAudio/ASR/Parakeet/SlidingWindow/TDT/AsrModelVersion.hpp"

namespace tidewater::AsrModelVersions {

Repo repo(AsrModelVersion version) {
    switch (version) {
    case AsrModelVersion::v2: return Repo::parakeetV2;
    case AsrModelVersion::v3: return Repo::parakeetV3;
    case AsrModelVersion::tdtCtc110m: return Repo::parakeetTdtCtc110m;
    case AsrModelVersion::tdtJa: return Repo::parakeetJa;
    }
    return Repo::parakeetV3;
}

std::int64_t blankId(AsrModelVersion version) {
    switch (version) {
    case AsrModelVersion::v3: return 8192;
    case AsrModelVersion::tdtJa: return 3072;
    default: return 1024;
    }
}

std::int64_t encoderHiddenSize(AsrModelVersion version) {
    return version == AsrModelVersion::tdtCtc110m ? 512 : 1024;
}

std::int64_t decoderLayers(AsrModelVersion version) { return version == AsrModelVersion::tdtCtc110m ? 1 : 2; }

bool hasFusedEncoder(AsrModelVersion version) { return version == AsrModelVersion::tdtCtc110m; }

}  // namespace tidewater::AsrModelVersions
