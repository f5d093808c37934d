#include "QuillaryCore/Knowledge/KnowledgeHub.hpp"

#include <algorithm>

#include "QuillaryCore/Foundation/Paths.hpp"
#include "QuillaryCore/Text/StringPieces.hpp"

namespace quillary::KnowledgeHub {

std::vector<std::filesystem::path> exportRoots(const std::string& exportRoot, const std::string& obsidianVaultPath,
                                               const std::string& obsidianVaultName,
                                               const std::string& knowledgeHubRoot) {
    std::vector<std::filesystem::path> roots;
    auto add = [&](const std::filesystem::path& path) {
        // The same folder spelled two ways stays twice: only the text counts.
        const auto sameText = [&](const std::filesystem::path& root) { return root.native() == path.native(); };
        if (std::none_of(roots.begin(), roots.end(), sameText)) roots.push_back(path);
    };
    const std::string root = StringPieces::trimWhitespaceAndNewlines(exportRoot);
    const std::string vaultPath = StringPieces::trimWhitespaceAndNewlines(obsidianVaultPath);
    const std::string vaultName = StringPieces::trimWhitespaceAndNewlines(obsidianVaultName);
    const std::string hubRoot = StringPieces::trimWhitespaceAndNewlines(knowledgeHubRoot);
    if (!root.empty()) add(Paths::expandingTilde(root));
    if (!vaultPath.empty()) {
        const std::filesystem::path vault = Paths::expandingTilde(vaultPath);
        add(vaultName.empty() ? vault : vault / vaultName);
    }
    if (!hubRoot.empty()) add(Paths::expandingTilde(hubRoot));
    return roots;
}

}  // namespace quillary::KnowledgeHub
