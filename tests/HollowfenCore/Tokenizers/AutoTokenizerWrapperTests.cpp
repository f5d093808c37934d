#include <filesystem>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "HollowfenCore/External/Tokenizers/LlamaPreTrainedTokenizer.hpp"
#include "HollowfenCore/External/Tokenizers/TokenizerError.hpp"
#include "HollowfenCore/External/Tokenizers/TokenizerFiles.hpp"
#include "HollowfenCore/Hub/HubError.hpp"
#include "HollowfenCore/Tokenizers/AutoTokenizerWrapper.hpp"
#include "tests/HollowfenCore/Hub/LoopbackHub.hpp"
#include "tests/TestSupport/TempDir.hpp"

namespace hollowfen::tokenizers {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

json pipelineData() {
    return {
        {"added_tokens", {{{"id", 10}, {"content", "<x>"}, {"special", true}}}},
        {"post_processor",
         {{"type", "TemplateProcessing"},
          {"single", {{{"SpecialToken", {{"id", "<s>"}}}}, {{"Sequence", {{"id", "A"}}}}, {{"SpecialToken", {{"id", "</s>"}}}}}},
          {"pair", json::array()}}},
        {"model", {{"merges", json::array()}, {"vocab", {{"<unk>", 0}, {"<s>", 1}, {"</s>", 2}, {"a", 3}, {"b", 4}}}}},
    };
}

class AutoTokenizerFolder : public ::testing::Test {
protected:
    void write(const std::string& name, const json& content) { testsupport::writeFile(folder / name, content.dump()); }
    testsupport::TempDir folder;
};

TEST_F(AutoTokenizerFolder, StrictModeRefusesAClassNamedOnlyByTheModelType) {
    write("tokenizer.json", pipelineData());
    write("tokenizer_config.json", json::object());
    write("config.json", {{"model_type", "gpt2"}});
    try {
        AutoTokenizerWrapper::fromModelFolder(folder.path(), true);
        FAIL();
    } catch (const TokenizerError& error) {
        EXPECT_EQ(error.kind(), TokenizerError::Kind::unsupportedTokenizer);
        EXPECT_STREQ(error.what(), "The tokenizer type 'Gpt2Tokenizer' is not supported.");
    }
    ::testing::internal::CaptureStdout();
    TokenizerWrapper lenient = AutoTokenizerWrapper::fromModelFolder(folder.path(), false);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "Warning: Tokenizer model class Gpt2Tokenizer is not registered, falling back to a standard BPE implementation.\n");
    EXPECT_EQ(lenient.encode("ab", false), (std::vector<int>{3, 4}));
    write("config.json", {{"model_type", "whisper"}});
    EXPECT_EQ(AutoTokenizerWrapper::fromModelFolder(folder.path(), true).encode("a", false), (std::vector<int>{3}));
}

TEST_F(AutoTokenizerFolder, MissingFilesAndChatTemplates) {
    write("tokenizer.json", pipelineData());
    try {
        AutoTokenizerWrapper::fromModelFolder(folder.path(), true);
        FAIL();
    } catch (const TokenizerError& error) {
        EXPECT_STREQ(error.what(), "Tokenizer configuration is missing.");
    }
    testsupport::writeFile(folder / "chat_template.jinja", "{{ messages }}");
    try {
        AutoTokenizerWrapper::fromModelFolder(folder.path(), true);
        FAIL();
    } catch (const TokenizerError& error) {
        EXPECT_EQ(error.kind(), TokenizerError::Kind::missingTokenizerClassInConfig);
    }
    EXPECT_EQ(TokenizerFiles::read(folder.path()).tokenizerConfig, (json{{"chat_template", "{{ messages }}"}}));
    fs::remove(folder / "tokenizer.json");
    try {
        TokenizerFiles::read(folder.path());
        FAIL();
    } catch (const HubError& error) {
        EXPECT_EQ(error.kind(), HubError::Kind::configurationMissing);
        EXPECT_STREQ(error.what(), "Required configuration file missing: tokenizer.json");
    }
}

const std::string repoId = "owner/repo";

HubApiWrapper wrapperFor(const std::string& endpoint, const fs::path& base) {
    return HubApiWrapper(base, std::nullopt, endpoint, false, testing::loopbackConnection());
}

// The tokenizer files of a repository whose class is Llama's.
void serveTokenizer(testing::LoopbackHub& hub) {
    hub.addFile("tokenizer.json", pipelineData().dump());
    hub.addFile("tokenizer_config.json", json{{"tokenizer_class", "LlamaTokenizerFast"}}.dump());
    hub.addFile("README.md", "readme");
    hub.addFile("model.bin", "weights");
}

// The Whisper package's order: the local folder first, the hub repository when that fails.
TokenizerWrapper folderThenHub(const HubApiWrapper& hubApi) {
    try {
        return AutoTokenizerWrapper::fromModelFolder(hubApi.localRepoLocation(HubRepo{repoId}), true);
    } catch (const std::exception&) {
        return AutoTokenizerWrapper::fromPretrained(repoId, hubApi, true);
    }
}

TEST(AutoTokenizerWrapperHub, FromTheHubWithoutALocalCopyThenFromTheCopyWithTheHubGone) {
    testsupport::TempDir base;
    std::string endpoint;
    fs::path local;
    {
        testing::LoopbackHub hub(repoId);
        serveTokenizer(hub);
        endpoint = hub.endpoint();
        HubApiWrapper hubApi = wrapperFor(endpoint, base.path());
        local = hubApi.localRepoLocation(HubRepo{repoId});
        TokenizerWrapper tokenizer = folderThenHub(hubApi);
        EXPECT_GT(hub.requestCount(), 0u);
        EXPECT_EQ(tokenizer.encode("ab"), (std::vector<int>{1, 3, 4, 2}));
        // The repository's class table applies on the hub path.
        EXPECT_NE(dynamic_cast<const LlamaPreTrainedTokenizer*>(&tokenizer.impl()), nullptr);
        // Only the tokenizer files are fetched.
        EXPECT_TRUE(fs::exists(local / "tokenizer.json"));
        EXPECT_FALSE(fs::exists(local / "README.md"));
        EXPECT_FALSE(fs::exists(local / "model.bin"));
    }
    HubApiWrapper offline = wrapperFor(endpoint, base.path());
    TokenizerWrapper fromFolder = folderThenHub(offline);
    EXPECT_EQ(fromFolder.decode(fromFolder.encode("ab")), "<s>ab</s>");
    // The same files in a folder get the plain pipeline.
    EXPECT_EQ(dynamic_cast<const LlamaPreTrainedTokenizer*>(&fromFolder.impl()), nullptr);
    // Asked for the repository, the client falls back to its local copy by itself.
    TokenizerWrapper fromCopy = AutoTokenizerWrapper::fromPretrained(repoId, offline, true);
    EXPECT_NE(dynamic_cast<const LlamaPreTrainedTokenizer*>(&fromCopy.impl()), nullptr);
}

TEST(AutoTokenizerWrapperHub, RepositoriesWithoutTheTokenizerFiles) {
    testsupport::TempDir base;
    testing::LoopbackHub hub(repoId);
    hub.addFile("tokenizer.json", pipelineData().dump());
    try {
        AutoTokenizerWrapper::fromPretrained(repoId, wrapperFor(hub.endpoint(), base / "first"), true);
        FAIL();
    } catch (const TokenizerError& error) {
        EXPECT_EQ(error.kind(), TokenizerError::Kind::missingConfig);
    }

    testing::LoopbackHub withoutData(repoId);
    withoutData.addFile("tokenizer_config.json", json{{"tokenizer_class", "WhisperTokenizer"}}.dump());
    try {
        AutoTokenizerWrapper::fromPretrained(repoId, wrapperFor(withoutData.endpoint(), base / "second"), true);
        FAIL();
    } catch (const HubError& error) {
        EXPECT_EQ(error.kind(), HubError::Kind::configurationMissing);
        EXPECT_STREQ(error.what(), "Required configuration file missing: tokenizer.json");
    }
}

}  // namespace
}  // namespace hollowfen::tokenizers
