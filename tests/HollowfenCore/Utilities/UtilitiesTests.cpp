#include <cmath>
#include <filesystem>

#include <gtest/gtest.h>

#include "HollowfenCore/Models/ModelState.hpp"
#include "HollowfenCore/Models/ModelUtilities.hpp"
#include "HollowfenCore/Utilities/Collections.hpp"
#include "HollowfenCore/Utilities/MachineFacts.hpp"
#include "HollowfenCore/Utilities/TextUtilities.hpp"
#include "tests/TestSupport/TempDir.hpp"

namespace hollowfen {
namespace {

namespace fs = std::filesystem;

// One token per blank-separated word.
std::vector<int> words(const std::string& text) {
    std::vector<int> tokens;
    bool inWord = false;
    for (char c : text) {
        if (c != ' ' && !inWord) tokens.push_back(0);
        inWord = c != ' ';
    }
    return tokens;
}

TEST(HollowfenUtilities, GlobMatching) {
    EXPECT_EQ(matchingGlob({"config.json", "sub/x.json", "README.md", "CONFIG.JSON"}, "*.json"),
              (std::vector<std::string>{"config.json", "sub/x.json"}));
    EXPECT_EQ(matchingGlob({".hidden", "a?c", "abc"}, "*"), (std::vector<std::string>{".hidden", "a?c", "abc"}));
    EXPECT_EQ(matchingGlob({"a?c", "abc"}, "a\\?c"), (std::vector<std::string>{"a?c"}));
}

TEST(HollowfenUtilities, TrimmingFromEnd) {
    EXPECT_EQ(trimmingFromEnd("path///", "/", 2), "path/");
    EXPECT_EQ(trimmingFromEnd("path", "/", 2), "path");
    EXPECT_EQ(trimmingFromEnd("path//", "/", 0), "path//");
    EXPECT_EQ(trimmingFromEnd("cafe\u0301e\u0301", "e\u0301", 1), "cafe\u0301");
}

TEST(HollowfenUtilities, RoundingAndCollections) {
    EXPECT_EQ(rounded(1.25f, 1), std::round(12.5f) / 10.0f);
    EXPECT_FLOAT_EQ(rounded(1.25f, 1), 1.3f);
    EXPECT_FLOAT_EQ(rounded(1234.0f, -2), 1200.0f);
    auto batches = batched(std::vector<int>{1, 2, 3, 4, 5, 6, 7}, 3);
    ASSERT_EQ(batches.size(), 3u);
    EXPECT_EQ(batches[2], (std::vector<int>{7}));
    EXPECT_TRUE(batched(std::vector<int>{}, 3).empty());
    EXPECT_EQ(orderedSet(std::vector<int>{3, 1, 3, 2, 1}), (std::vector<int>{3, 1, 2}));
}

TEST(HollowfenUtilities, AbsolutePaths) {
    EXPECT_EQ(resolveAbsolutePath("/a/b"), "/a/b");
    EXPECT_EQ(resolveAbsolutePath("~/x"), std::string(std::getenv("HOME")) + "/x");
    EXPECT_EQ(resolveAbsolutePath("rel/y"), (fs::current_path() / "rel/y").string());
}

TEST(HollowfenUtilities, LastNaturalBoundary) {
    EXPECT_EQ(lastNaturalBoundary("One sentence. And the next one", 2, words), "And the next one");
    // The strong break leaves too little, so the weak one decides.
    EXPECT_EQ(lastNaturalBoundary("First part, second part. Hi", 2, words), "second part. Hi");
    EXPECT_EQ(lastNaturalBoundary("Hi. There, x", 3, words), std::nullopt);
    EXPECT_EQ(lastNaturalBoundary("Well, then we go", 3, words), "then we go");
    EXPECT_EQ(lastNaturalBoundary("no breaks here at all", 1, words), "all");
    EXPECT_EQ(lastNaturalBoundary("word", 1, words), std::nullopt);
    EXPECT_EQ(lastNaturalBoundary("", 0, words), std::nullopt);
}

TEST(HollowfenUtilities, ModelStates) {
    EXPECT_TRUE(isBusy(ModelState::loading));
    EXPECT_FALSE(isBusy(ModelState::loaded));
    EXPECT_EQ(description(ModelState::prewarmed), "Specialized");
    EXPECT_EQ(description(ModelState::prewarming), "Specializing");
}

TEST(HollowfenUtilities, MachineFactsAreRead) {
    EXPECT_FALSE(MachineFacts::processor().empty());
    EXPECT_FALSE(MachineFacts::hwModel().empty());
    EXPECT_GE(std::stoi(MachineFacts::threads()), 1);
    EXPECT_EQ(MachineFacts::stringFromSysctl("no.such.key"), "");
}

TEST(HollowfenUtilities, ModelFileRule) {
    testsupport::TempDir folder;
    const fs::path compiled = folder / "Encoder.mlmodelc";
    const fs::path packageModel = folder / "Encoder.mlpackage/Data/com.apple.CoreML/model.mlmodel";
    EXPECT_EQ(ModelUtilities::detectModelURL(folder.path(), "Encoder"), compiled);
    testsupport::writeFile(packageModel, "model");
    EXPECT_EQ(ModelUtilities::detectModelURL(folder.path(), "Encoder"), packageModel);
    EXPECT_EQ(ModelUtilities::detectModelURL(folder.path()), packageModel);
    fs::create_directories(compiled);
    EXPECT_EQ(ModelUtilities::detectModelURL(folder.path(), "Encoder"), compiled);
    EXPECT_EQ(ModelUtilities::detectModelURL(folder.path()), compiled);
    EXPECT_EQ(ModelUtilities::detectModelURL(folder / "missing"), std::nullopt);
}

TEST(HollowfenUtilities, RecursiveModelSearch) {
    testsupport::TempDir folder;
    const fs::path deep = folder / "a/b/Decoder.mlmodelc";
    EXPECT_EQ(ModelUtilities::detectModelURL(folder.path(), "Decoder", true), folder / "Decoder.mlmodelc");
    fs::create_directories(deep);
    EXPECT_EQ(ModelUtilities::detectModelURL(folder.path(), "Decoder", true), deep);
    EXPECT_EQ(ModelUtilities::detectModelURL(folder.path(), "Decoder", false), folder / "Decoder.mlmodelc");
    EXPECT_EQ(ModelUtilities::getModelInputDimension(nullptr, "x", 0), std::nullopt);
}

}  // namespace
}  // namespace hollowfen
