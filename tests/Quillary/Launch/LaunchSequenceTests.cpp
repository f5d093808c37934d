#include "Quillary/Launch/LaunchSequence.hpp"

#include <gtest/gtest.h>


namespace launch = quillary::app::LaunchSequence;
using Args = std::vector<std::string>;

namespace {

TEST(LaunchSequenceTest, SnapshotFolderIsTheArgumentAfterTheFirstFlag) {
    const std::vector<std::pair<Args, std::optional<std::string>>> cases{
        {{"--snapshot", "out"}, "out"},
        {{"x", "--snapshot", "out", "y"}, "out"},
        {{"--snapshot", "a", "--snapshot", "b"}, "a"},
        {{"--snapshot"}, std::nullopt},
        {{"a", "--snapshot"}, std::nullopt},
        {{"--Snapshot", "out"}, std::nullopt},
        {{}, std::nullopt},
    };
    for (const auto& [arguments, expected] : cases) EXPECT_EQ(launch::snapshotDirectory(arguments), expected);
}

TEST(LaunchSequenceTest, OnlyLinksOfTheOwnSchemeAreTaken) {
    EXPECT_EQ(launch::schemeLinks({"quillary://youtube?url=x", "https://x", "--flag", "quillary:other"}),
              (Args{"quillary://youtube?url=x", "quillary:other"}));
}

}  // namespace
