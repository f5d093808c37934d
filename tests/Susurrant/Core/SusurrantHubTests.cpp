#include <filesystem>

#include <gtest/gtest.h>

#include "HollowfenCore/Hub/HubError.hpp"
#include "Susurrant/Core/Susurrant.hpp"
#include "Susurrant/Utilities/Constants.hpp"
#include "tests/HollowfenCore/Hub/LoopbackHub.hpp"
#include "tests/Susurrant/Support/PackageLog.hpp"
#include "tests/TestSupport/TempDir.hpp"

namespace susurrant {
namespace {

namespace fs = std::filesystem;
using hollowfen::testing::LoopbackHub;

const std::string repoId = "owner/repo";

class SusurrantHubTest : public ::testing::Test {
protected:
    HubAccess access(const LoopbackHub& hub, std::optional<std::string> token = std::nullopt) const {
        return {base.path(), std::move(token), hub.endpoint(), hollowfen::testing::loopbackConnection()};
    }

    testsupport::TempDir base;
    testing::PackageLog log;
};

// Two device classes for this machine, one matched by a shorter prefix of
// its identifier than the other.
std::string supportFile(const std::string& device) {
    const std::string shorter = device.substr(0, device.size() / 2);
    ModelSupportConfig config(
        "remote-repo", "1",
        {DeviceSupport{std::nullopt, {shorter}, {"short-default", {"short-a"}, {}}},
         DeviceSupport{std::nullopt, {device}, {"long-default", {"tiny", "large-v3", "base.en", "base"}, {}}}},
        false);
    return encodeModelSupportConfig(config).dump();
}

TEST_F(SusurrantHubTest, TheLongestMatchingIdentifierOfTheRemoteFileDecides) {
    LoopbackHub hub(repoId);
    hub.addFile("config.json", supportFile(Susurrant::deviceName()));
    hub.addFile("nested/config.json", "{}");

    ModelSupport support = Susurrant::recommendedRemoteModels(access(hub), repoId);

    EXPECT_EQ(support.defaultModel, Susurrant::deviceName().size() > 1 ? "long-default" : "short-default");
    // A plain name matches the root file only: no choice between two files.
    EXPECT_FALSE(log.mentions("Multiple config files found"));
}

TEST_F(SusurrantHubTest, AWildcardMatchingTwoFilesTakesTheFirstListed) {
    LoopbackHub hub(repoId);
    hub.addFile("a/config.json", supportFile(Susurrant::deviceName()));
    hub.addFile("b/config.json", "not json");

    ModelSupportConfig config = Susurrant::fetchModelSupportConfig(access(hub), repoId, "*config.json");

    EXPECT_EQ(config.repoName(), "remote-repo");
    EXPECT_EQ(log.containing("Multiple config files found (2)").size(), 1u);
    EXPECT_TRUE(log.mentions("Using first matching file: a/config.json"));
}

TEST_F(SusurrantHubTest, EveryFailureGivesTheBuiltInTable) {
    const std::string fallbackName = Constants::fallbackModelSupportConfig().repoName();
    struct Case {
        const char* name;
        const char* content;  // nullptr: no such file in the repository
        const char* logged;
    };
    for (const Case& c :
         {Case{"config.json", "{ not json", "Fetch model support config failed with error: "},
          Case{"config.json", R"({"name": "x"})", "Fetch model support config failed with error: "},
          Case{"other.json", "{}", "No config files found matching \"config.json\" in owner/repo, using fallback"}}) {
        SCOPED_TRACE(c.content);
        LoopbackHub hub(repoId);
        hub.addFile(c.name, c.content);
        EXPECT_EQ(Susurrant::fetchModelSupportConfig(access(hub), repoId).repoName(), fallbackName);
        EXPECT_TRUE(log.mentions(c.logged));
    }
    HubAccess unreachable{base.path(), std::nullopt, "http://127.0.0.1:1", hollowfen::testing::loopbackConnection()};
    EXPECT_EQ(Susurrant::fetchModelSupportConfig(unreachable, repoId).repoName(), fallbackName);
}

TEST_F(SusurrantHubTest, AvailableModelsAreTheSupportedNamesMatchingAnyGlob) {
    if (Susurrant::deviceName().size() < 2) GTEST_SKIP() << "this machine reports no hardware model";
    LoopbackHub hub(repoId);
    hub.addFile("config.json", supportFile(Susurrant::deviceName()));

    EXPECT_TRUE(Susurrant::fetchAvailableModels(access(hub), repoId, {}).empty());
    EXPECT_EQ(Susurrant::fetchAvailableModels(access(hub), repoId, {"*"}),
              (std::vector<std::string>{"tiny", "base", "base.en", "large-v3"}));
    EXPECT_EQ(Susurrant::fetchAvailableModels(access(hub), repoId, {"base*", "*.en"}),
              (std::vector<std::string>{"base", "base.en"}));
}

TEST_F(SusurrantHubTest, TheBuiltInRecommendationNeedsNoHub) {
    EXPECT_FALSE(Susurrant::recommendedModels().defaultModel.empty());
    EXPECT_TRUE(log.mentions("Running on " + Susurrant::deviceName()));
}

void addVariantFolder(LoopbackHub& hub, const std::string& folder) {
    hub.addFile(folder + "/AudioEncoder.mlmodelc/model.mil", folder);
    hub.addFile(folder + "/TextDecoder.mlmodelc/model.mil", folder);
}

TEST_F(SusurrantHubTest, TheFirstSearchFindsTheOneFolderEndingInTheVariant) {
    LoopbackHub hub(repoId);
    for (const char* folder : {"openai_whisper-tiny", "openai_whisper-tiny.en", "openai_whisper-base"}) {
        addVariantFolder(hub, folder);
    }
    std::vector<double> fractions;

    fs::path folder =
        Susurrant::download("tiny", access(hub, "secret"), false, repoId,
                            [&](const hollowfen::HubProgress& p) { fractions.push_back(p.fractionCompleted); });

    EXPECT_EQ(folder, base.path() / "models/owner/repo/openai_whisper-tiny");
    EXPECT_EQ(testsupport::readFile(folder / "TextDecoder.mlmodelc/model.mil"), "openai_whisper-tiny");
    EXPECT_FALSE(fs::exists(base.path() / "models/owner/repo/openai_whisper-tiny.en"));
    ASSERT_FALSE(fractions.empty());
    EXPECT_DOUBLE_EQ(fractions.back(), 1.0);
    EXPECT_TRUE(log.mentions("Downloading model openai_whisper-tiny..."));
    // The token went to the hub and nowhere into the log.
    for (const std::string& header : hub.authorizations()) EXPECT_EQ(header, "Bearer secret");
    for (const std::string& line : log.lines()) EXPECT_EQ(line.find("secret"), std::string::npos) << line;
}

TEST_F(SusurrantHubTest, TwoFoldersEndingInTheVariantAreSettledByTheOpenAIName) {
    LoopbackHub hub(repoId);
    addVariantFolder(hub, "distil_whisper-small");
    addVariantFolder(hub, "openai_whisper-small");

    fs::path folder = Susurrant::download("small", access(hub), false, repoId);

    EXPECT_EQ(folder.filename(), "openai_whisper-small");
    EXPECT_TRUE(log.mentions("Multiple models found matching \"*small/*\""));
    EXPECT_FALSE(fs::exists(folder.parent_path() / "distil_whisper-small"));
}

TEST_F(SusurrantHubTest, AVariantMatchingNothingNamesBothSearches) {
    LoopbackHub hub(repoId);
    addVariantFolder(hub, "openai_whisper-tiny");
    try {
        Susurrant::download("medium", access(hub), false, repoId);
        FAIL() << "no error";
    } catch (const WhisperError& error) {
        EXPECT_EQ(error.kind(), WhisperError::Kind::modelsUnavailable);
        EXPECT_STREQ(error.what(),
                     "No models found matching \"*openai*medium/*\" in Repo(id: \"owner/repo\", type: models)");
    }
    EXPECT_TRUE(log.mentions("No models found matching \"*medium/*\""));
}

TEST_F(SusurrantHubTest, AFetchedVariantIsFoundCompleteOnDiskWithoutAskingTheHub) {
    LoopbackHub hub(repoId);
    for (const char* folder : {"openai_whisper-tiny", "openai_whisper-tiny.en"}) addVariantFolder(hub, folder);
    const fs::path fetched = Susurrant::download("tiny", access(hub), false, repoId);
    const std::size_t requests = hub.requestCount();

    EXPECT_EQ(Susurrant::localModelFolder("tiny", access(hub), repoId), fetched);
    EXPECT_EQ(hub.requestCount(), requests);
    // Not fetched, or not recorded by the client: not there.
    EXPECT_EQ(Susurrant::localModelFolder("base", access(hub), repoId), std::nullopt);
    testsupport::writeFile(base.path() / "models/owner/repo/openai_whisper-base/AudioEncoder.mlmodelc/model.mil", "x");
    EXPECT_EQ(Susurrant::localModelFolder("base", access(hub), repoId), std::nullopt);
}

TEST_F(SusurrantHubTest, TwoLocalFoldersEndingInTheVariantAreSettledByTheOpenAIName) {
    LoopbackHub hub(repoId);
    addVariantFolder(hub, "distil_whisper-small");
    addVariantFolder(hub, "openai_whisper-small");
    Susurrant::download("small", access(hub), false, repoId);
    Susurrant::download("distil_whisper-small", access(hub), false, repoId);

    EXPECT_EQ(Susurrant::localModelFolder("small", access(hub), repoId),
              base.path() / "models/owner/repo/openai_whisper-small");
}

TEST_F(SusurrantHubTest, ALocalCopyWithADamagedFileIsNotUsed) {
    LoopbackHub hub(repoId);
    addVariantFolder(hub, "openai_whisper-tiny");
    const fs::path fetched = Susurrant::download("tiny", access(hub), false, repoId);
    testsupport::writeFile(fetched / "TextDecoder.mlmodelc/model.mil", "changed");

    EXPECT_EQ(Susurrant::localModelFolder("tiny", access(hub), repoId), std::nullopt);
    fs::remove(fetched / "TextDecoder.mlmodelc/model.mil");
    EXPECT_EQ(Susurrant::localModelFolder("tiny", access(hub), repoId), std::nullopt);
}

TEST_F(SusurrantHubTest, AnUnreachableHubPassesTheClientsErrorOn) {
    HubAccess unreachable{base.path(), std::nullopt, "http://127.0.0.1:1", hollowfen::testing::loopbackConnection()};
    EXPECT_ANY_THROW(Susurrant::download("tiny", unreachable, false, repoId));
    EXPECT_THROW(Susurrant::download("tiny", HubAccess{base.path(), std::nullopt, "http://example.com"}, false, repoId),
                 hollowfen::HubError);
}

}  // namespace
}  // namespace susurrant
