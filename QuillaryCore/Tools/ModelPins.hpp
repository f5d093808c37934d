#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace quillary {

// A model repository on the hub, with an optional revision and digest of
// its main file.
struct Pin {
    std::string repo;
    std::optional<std::string> revision;
    std::optional<std::string> sha256;

    bool isPinned() const { return revision.has_value(); }
    // True without a digest; else whether the file's SHA-256 matches
    // (false when it cannot be read).
    bool verify(const std::filesystem::path& file) const;
    bool operator==(const Pin&) const = default;
};

// The model repositories the engines download. As shipped nothing carries a
// revision or a digest.
namespace ModelPins {

const std::map<std::string, Pin>& qwen();
const Pin& qwenAligner();
const Pin& parakeet();
const std::string& whisperRepo();
const std::map<std::string, Pin>& whisper();
// Whether any Qwen variant is pinned; the other pins do not count.
bool anyPinned();

}  // namespace ModelPins
}  // namespace quillary
