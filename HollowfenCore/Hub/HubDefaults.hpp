#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace hollowfen {

// Where the hub client looks when a setting is not given.
struct HubDefaults {
    static constexpr const char* publicEndpoint = "https://huggingface.co";

    // "huggingface" in the user's documents folder.
    static std::filesystem::path downloadBase();
    // The first non-empty of HF_TOKEN, HUGGING_FACE_HUB_TOKEN, the file named
    // by HF_TOKEN_PATH, $HF_HOME/token, ~/.cache/huggingface/token and
    // ~/.huggingface/token.
    static std::optional<std::string> token();
    // HF_ENDPOINT, else the public hub. It must still be an https address.
    static std::string endpoint();
};

}  // namespace hollowfen
