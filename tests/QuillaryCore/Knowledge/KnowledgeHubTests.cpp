#include "QuillaryCore/Knowledge/KnowledgeHub.hpp"

#include <gtest/gtest.h>

#include "Platform/XDG/XDGPaths.hpp"
#include "QuillaryCore/Models/Settings.hpp"

namespace quillary {
namespace {
namespace fs = std::filesystem;

TEST(KnowledgeHubExportRoots, Table) {
    const fs::path home = platform::xdg::homeDir();
    struct Case {
        const char* what;
        std::string exportRoot;
        std::string vaultPath;
        std::string vaultName;
        std::string hubRoot;
        std::vector<fs::path> expected;
    };
    const Case cases[] = {
        {"all empty or blank", "", " \t", "\n ", "\n", {}},
        {"a vault name without a vault", "", "", "Notes", "", {}},
        {"a vault without a name", "", "  /vaults/main \n", " ", "", {"/vaults/main"}},
        {"every root, trimmed, in order", " /exports ", "~/Vaults", "Notes", "/hub\n",
         {"/exports", home / "Vaults" / "Notes", "/hub"}},
        {"one folder by tilde and spelled out", "~/kb", "", "", (home / "kb").string(), {home / "kb"}},
        {"one folder, two texts", "/data/kb", "", "", "/data/kb/", {"/data/kb", "/data/kb/"}},
        {"a vault that is also the export root", "/v/Notes", "/v", "Notes", "", {"/v/Notes"}},
        {"the defaults", Settings{}.exportRoot, Settings{}.obsidianVaultPath, Settings{}.obsidianVaultName,
         Settings{}.knowledgeHubRoot, {home / "Documents" / "transcripts - quillary"}},
    };
    for (const Case& test : cases) {
        EXPECT_EQ(KnowledgeHub::exportRoots(test.exportRoot, test.vaultPath, test.vaultName, test.hubRoot),
                  test.expected)
            << test.what;
    }
}

}  // namespace
}  // namespace quillary
