#pragma once

#include <map>
#include <optional>
#include <string>
#include <utility>

#include "QuillaryCore/Tools/ManagedTool.hpp"

namespace quillary {

// One downloadable release of a tool. Without a digest the release is not
// installable: nothing is ever installed unchecked.
struct PinnedRelease {
    std::string version;
    std::string url;
    std::optional<std::string> sha256;
};

// The releases the tool manager may install, by tool and architecture key
// ("arm64", "x86_64", or "any").
class ToolPins {
public:
    // The Linux assets of the pinned releases. Their digests cannot be learned
    // on the build machine, so none ships and none of them installs.
    static ToolPins shipped();

    void pin(ManagedTool tool, const std::string& architecture, PinnedRelease release);
    std::optional<PinnedRelease> lookup(ManagedTool tool, const std::string& architecture) const;

private:
    std::map<std::pair<ManagedTool, std::string>, PinnedRelease> releases_;
};

// "arm64" on an arm64 or aarch64 machine, else "x86_64".
std::string machineArchitectureKey();

}  // namespace quillary
