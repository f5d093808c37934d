#include <gtest/gtest.h>

#include "Platform/Files/ContainedPath.hpp"

namespace platform::files {
namespace {

TEST(ContainedPathTest, RelativePathsStayInsideTheFolderOrAreRefused) {
    const std::filesystem::path folder = "/models/owner/name";
    struct Case { std::string relative; std::optional<std::filesystem::path> expected; };
    for (const Case& c : std::vector<Case>{
             {"config.json", folder / "config.json"},
             {"sub/model.safetensors", folder / "sub" / "model.safetensors"},
             {"a..b.json", folder / "a..b.json"},
             {"", std::nullopt},
             {"../x", std::nullopt},
             {"sub/../../x", std::nullopt},
             {"./x", std::nullopt},
             {"/etc/passwd", std::nullopt},
             {"a\\..\\b", std::nullopt},
             {"a//b", std::nullopt},
             {"sub/", std::nullopt},
             {"a\nb", std::nullopt},
             {std::string(1025, 'a'), std::nullopt},
         }) {
        EXPECT_EQ(containedPath(folder, c.relative), c.expected) << c.relative;
    }
}

}  // namespace
}  // namespace platform::files
