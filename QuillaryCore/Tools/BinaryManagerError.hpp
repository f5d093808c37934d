#pragma once

#include <string>

#include "Platform/Errors/Error.hpp"
#include "QuillaryCore/Tools/ManagedTool.hpp"

namespace quillary {

class BinaryManagerError : public platform::Error {
public:
    enum class Kind { toolNotManaged, notInstalled, downloadFailed, subprocessFailed, checksumMismatch, digestUnknown, tooOld };

    static BinaryManagerError toolNotManaged(ManagedTool tool);
    static BinaryManagerError notInstalled(ManagedTool tool);
    static BinaryManagerError downloadFailed(const std::string& text);
    static BinaryManagerError subprocessFailed(const std::string& text);
    static BinaryManagerError checksumMismatch(ManagedTool tool, const std::string& expected, const std::string& actual);
    // This build does not know the digest of the tool's pinned release, so it
    // cannot check a download and installs nothing.
    static BinaryManagerError digestUnknown(ManagedTool tool, const std::string& version);
    // The tool is older than the hardened arguments need.
    static BinaryManagerError tooOld(ManagedTool tool, const std::string& found, const std::string& needed);

    Kind kind() const { return kind_; }
    // The case with its text: checksumMismatch("Checksum mismatch for yt-dlp: …").
    std::string logDescription() const override;

private:
    BinaryManagerError(Kind kind, const std::string& message) : platform::Error(message), kind_(kind) {}
    Kind kind_;
};

}  // namespace quillary
