#include "HollowfenCore/Hub/HubDefaults.hpp"

#include <cstdlib>
#include <fstream>
#include <vector>

#include "Platform/Unicode/Whitespace.hpp"
#include "Platform/XDG/XDGPaths.hpp"

namespace hollowfen {
namespace {

namespace fs = std::filesystem;
constexpr std::size_t maxTokenBytes = 4096;

std::optional<std::string> environment(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') return std::nullopt;
    return std::string(value);
}

fs::path home() { return environment("HOME").value_or(""); }

std::optional<std::string> tokenFile(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return std::nullopt;
    std::string text(maxTokenBytes, '\0');
    file.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<std::size_t>(file.gcount()));
    std::string token = platform::unicode::trimmingWhitespaceAndNewlines(text);
    if (token.empty()) return std::nullopt;
    return token;
}

fs::path expandingTilde(const std::string& path) {
    if (!path.empty() && path.front() == '~') return home().string() + path.substr(1);
    return path;
}

}  // namespace

fs::path HubDefaults::downloadBase() { return platform::xdg::documentsDir() / "huggingface"; }

std::optional<std::string> HubDefaults::token() {
    for (const char* name : {"HF_TOKEN", "HUGGING_FACE_HUB_TOKEN"}) {
        if (auto value = environment(name)) return value;
    }
    std::vector<fs::path> files;
    if (auto path = environment("HF_TOKEN_PATH")) files.push_back(expandingTilde(*path));
    if (auto hfHome = environment("HF_HOME")) files.push_back(fs::path(*hfHome) / "token");
    files.push_back(home() / ".cache/huggingface/token");
    files.push_back(home() / ".huggingface/token");
    for (const auto& file : files) {
        if (auto token = tokenFile(file)) return token;
    }
    return std::nullopt;
}

std::string HubDefaults::endpoint() { return environment("HF_ENDPOINT").value_or(publicEndpoint); }

}  // namespace hollowfen
