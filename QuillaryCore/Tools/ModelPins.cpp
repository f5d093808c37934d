#include "QuillaryCore/Tools/ModelPins.hpp"

#include <algorithm>

#include "Platform/Crypto/Sha256.hpp"

namespace quillary {

bool Pin::verify(const std::filesystem::path& file) const {
    if (!sha256) return true;
    auto digest = platform::crypto::sha256HexOfFile(file);
    return digest && platform::crypto::sameHexDigest(*digest, *sha256);
}

namespace ModelPins {

const std::map<std::string, Pin>& qwen() {
    static const std::map<std::string, Pin> pins = {
        {"1.7B-8bit", {"Brennholt/Qwen3-ASR-1.7B-MLX-8bit", std::nullopt, std::nullopt}},
        {"1.7B-4bit", {"Brennholt/Qwen3-ASR-1.7B-MLX-4bit", std::nullopt, std::nullopt}},
        {"0.6B-8bit", {"Brennholt/Qwen3-ASR-0.6B-MLX-8bit", std::nullopt, std::nullopt}},
    };
    return pins;
}

const Pin& qwenAligner() {
    static const Pin pin{"Brennholt/Qwen3-ForcedAligner-0.6B-4bit", std::nullopt, std::nullopt};
    return pin;
}

const Pin& parakeet() {
    static const Pin pin{"TidewaterAudio/parakeet-tdt (v3)", std::nullopt, std::nullopt};
    return pin;
}

const std::string& whisperRepo() {
    static const std::string repo = "veruvedavora/susurrant-coreml";
    return repo;
}

const std::map<std::string, Pin>& whisper() {
    static const std::map<std::string, Pin> pins;
    return pins;
}

bool anyPinned() {
    return std::any_of(qwen().begin(), qwen().end(), [](const auto& entry) { return entry.second.isPinned(); });
}

}  // namespace ModelPins
}  // namespace quillary
