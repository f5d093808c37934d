#include "QuillaryCore/Tools/BinaryManagerError.hpp"

#include <fmt/format.h>

namespace quillary {

BinaryManagerError BinaryManagerError::toolNotManaged(ManagedTool tool) {
    if (tool == ManagedTool::reelpull) return {Kind::toolNotManaged, "reelpull is bundled with Quillary, not downloaded."};
    return {Kind::toolNotManaged, rawValue(tool) + " is not self-installed by Quillary."};
}

BinaryManagerError BinaryManagerError::notInstalled(ManagedTool tool) {
    return {Kind::notInstalled, rawValue(tool) + " is not installed."};
}

BinaryManagerError BinaryManagerError::downloadFailed(const std::string& text) {
    return {Kind::downloadFailed, "Download failed — " + text};
}

BinaryManagerError BinaryManagerError::subprocessFailed(const std::string& text) { return {Kind::subprocessFailed, text}; }

BinaryManagerError BinaryManagerError::checksumMismatch(ManagedTool tool, const std::string& expected,
                                                        const std::string& actual) {
    return {Kind::checksumMismatch, "Checksum mismatch for " + rawValue(tool) + ": expected " + expected + ", got " + actual};
}

BinaryManagerError BinaryManagerError::digestUnknown(ManagedTool tool, const std::string& version) {
    return {Kind::digestUnknown,
            fmt::format("{0} cannot be installed by Quillary: this build does not know the checksum of {0} {1}, "
                        "so a download could not be verified. Install {0} with your package manager instead.",
                        rawValue(tool), version)};
}

BinaryManagerError BinaryManagerError::tooOld(ManagedTool tool, const std::string& found, const std::string& needed) {
    return {Kind::tooOld, fmt::format("{0} {1} is too old for Quillary: version {2} or newer is needed. "
                                      "Update {0}, or install it again from Quillary's tool settings.",
                                      rawValue(tool), found, needed)};
}

std::string BinaryManagerError::logDescription() const {
    const char* name = "tooOld";
    switch (kind_) {
        case Kind::toolNotManaged: name = "toolNotManaged"; break;
        case Kind::notInstalled: name = "notInstalled"; break;
        case Kind::downloadFailed: name = "downloadFailed"; break;
        case Kind::subprocessFailed: name = "subprocessFailed"; break;
        case Kind::checksumMismatch: name = "checksumMismatch"; break;
        case Kind::digestUnknown: name = "digestUnknown"; break;
        case Kind::tooOld: name = "tooOld"; break;
    }
    return fmt::format("{}(\"{}\")", name, what());
}

}  // namespace quillary
