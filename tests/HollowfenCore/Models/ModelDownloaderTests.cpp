#include <filesystem>
#include <memory>

#include <gtest/gtest.h>

#include "HollowfenCore/Models/ModelDownloader.hpp"
#include "HollowfenCore/Models/ModelDownloaderError.hpp"
#include "tests/HollowfenCore/Hub/LoopbackHub.hpp"
#include "tests/TestSupport/TempDir.hpp"

namespace hollowfen {
namespace {

namespace fs = std::filesystem;

const ModelInfo tiny{"v1", "fast", "tiny", platform::coreml::MLComputeUnits::cpuOnly};

ModelDownloader downloaderFor(const std::string& endpoint, const fs::path& base,
                              std::optional<std::string> modelFolder = std::nullopt) {
    return ModelDownloader(ModelDownloadConfig{base.string(), "owner/repo", "secret", std::move(modelFolder), false,
                                               endpoint, "main"},
                           testing::loopbackConnection());
}

std::string messageOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const ModelDownloaderError& error) {
        return error.what();
    }
    return "no ModelDownloaderError";
}

TEST(HollowfenModelDownloader, ModelInfoValues) {
    ModelInfo bare{std::nullopt, std::nullopt, "base", platform::coreml::MLComputeUnits::all};
    EXPECT_EQ(bare.downloadPattern(), "base/*/*/*");
    EXPECT_EQ(bare.description(), "base");
    EXPECT_EQ(tiny.downloadPattern(), "tiny/v1/fast/*");
    EXPECT_EQ(tiny.description(), "tiny/v1/fast");
    EXPECT_EQ(tiny.debugDescription(), "ModelInfo(name: tiny, version: v1, variant: fast, computeUnit: cpuOnly)");
    EXPECT_EQ(tiny.modelURL("/b"), fs::path("/b/tiny/v1/fast"));
    EXPECT_EQ(tiny.findBaseFolder("/b/tiny/v1/fast"), fs::path("/b"));
    EXPECT_EQ(tiny.findBaseFolder("/b/tiny"), fs::path("/b"));
    EXPECT_EQ(tiny.findBaseFolder("/b/other"), std::nullopt);
}

TEST(HollowfenModelDownloader, DownloadsThenUsesTheLocalCopyWithDownloadsDisabled) {
    testsupport::TempDir base;
    std::string endpoint;
    const fs::path expected = base / "models/owner/repo/tiny/v1/fast/TextDecoder.mlmodelc";
    {
        testing::LoopbackHub hub;
        hub.addFile("tiny/v1/fast/TextDecoder.mlmodelc/model.mil", "program");
        hub.addFile("other/v1/fast/Big.mlmodelc/model.mil", "not wanted");
        endpoint = hub.endpoint();
        std::vector<ModelState> states;
        fs::path url = downloaderFor(endpoint, base.path())
                           .resolveModel("TextDecoder", tiny, std::nullopt, std::nullopt, true,
                                         [&](ModelState state) { states.push_back(state); });
        EXPECT_EQ(url, expected);
        EXPECT_EQ(states, (std::vector<ModelState>{ModelState::downloading, ModelState::downloaded}));
        EXPECT_FALSE(fs::exists(base / "models/owner/repo/other"));
    }
    // The hub is gone and downloading is off: the local copy serves.
    std::vector<ModelState> states;
    fs::path url = downloaderFor(endpoint, base.path())
                       .resolveModel("TextDecoder", tiny, std::nullopt, std::nullopt, false,
                                     [&](ModelState state) { states.push_back(state); });
    EXPECT_EQ(url, expected);
    EXPECT_EQ(states, (std::vector<ModelState>{ModelState::downloaded}));
}

TEST(HollowfenModelDownloader, ModelFolderComesFirstAndPackagesCount) {
    testsupport::TempDir folder;
    testsupport::writeFile(folder / "tiny/v1/fast/TextDecoder.mlpackage/Data/com.apple.CoreML/model.mlmodel", "m");
    ModelDownloader downloader = downloaderFor("http://127.0.0.1:9", folder / "base", folder.path().string());
    bool called = false;
    fs::path url = downloader.resolveModel("TextDecoder", tiny, std::nullopt, std::nullopt, false,
                                           [&](ModelState) { called = true; });
    EXPECT_EQ(url, folder / "tiny/v1/fast/TextDecoder.mlpackage/Data/com.apple.CoreML/model.mlmodel");
    EXPECT_FALSE(called);
    EXPECT_EQ(messageOf([&] { downloader.resolveModel("Missing", tiny, std::nullopt, std::nullopt, false); }),
              "No model found for Missing (download disabled)");
}

TEST(HollowfenModelDownloader, ModelStillMissingAfterDownload) {
    testing::LoopbackHub hub;
    hub.addFile("tiny/v1/fast/Other.mlmodelc/model.mil", "program");
    testsupport::TempDir base;
    EXPECT_EQ(messageOf([&] {
                  downloaderFor(hub.endpoint(), base.path())
                      .resolveModel("TextDecoder", tiny, std::nullopt, std::nullopt, true);
              }),
              "No model found for TextDecoder");
}

TEST(HollowfenModelDownloader, ResolveRepo) {
    testing::LoopbackHub hub;
    hub.addFile("tiny/v1/fast/TextDecoder.mlmodelc/model.mil", "program");
    testsupport::TempDir base;
    ModelDownloader downloader = downloaderFor(hub.endpoint(), base.path());
    const fs::path folder = base / "models/owner/repo";
    EXPECT_EQ(downloader.resolveRepo({}, std::nullopt, false), folder);
    EXPECT_EQ(messageOf([&] { downloader.resolveRepo({"tiny/*"}, std::nullopt, false); }),
              "No local models found for repo 'owner/repo' and download is disabled.");
    EXPECT_EQ(downloader.resolveRepo({"tiny/*"}, std::nullopt, true), folder);
    const std::size_t requests = hub.requestCount();
    EXPECT_EQ(downloader.resolveRepo({"tiny/*"}, std::nullopt, false), folder);
    EXPECT_EQ(hub.requestCount(), requests);
    // Neither a pattern led by a star nor an exact file counts as present.
    EXPECT_THROW(downloader.resolveRepo({"*/v1/*"}, std::nullopt, false), ModelDownloaderError);
    EXPECT_THROW(downloader.resolveRepo({"tiny/v1/fast/TextDecoder.mlmodelc/model.mil"}, std::nullopt, false),
                 ModelDownloaderError);
    EXPECT_EQ(downloader.fetchFilenames({"tiny/*"}, std::nullopt),
              (std::vector<std::string>{"tiny/v1/fast/TextDecoder.mlmodelc/model.mil"}));
}

}  // namespace
}  // namespace hollowfen
