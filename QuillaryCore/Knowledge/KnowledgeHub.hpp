#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace quillary::KnowledgeHub {

// The folders that receive a copy of every transcript, from the settings'
// texts: the export root, the Obsidian vault (with its name as a subfolder
// when one is given; a name without a vault adds nothing), the knowledge-hub
// root. Each is trimmed, skipped when empty, and has a leading "~" expanded;
// a path text repeated exactly keeps only its first place.
std::vector<std::filesystem::path> exportRoots(const std::string& exportRoot, const std::string& obsidianVaultPath,
                                               const std::string& obsidianVaultName,
                                               const std::string& knowledgeHubRoot);

}  // namespace quillary::KnowledgeHub
