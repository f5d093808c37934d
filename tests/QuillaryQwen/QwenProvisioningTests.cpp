#include "QuillaryQwen/QwenProvisioning.hpp"

#include <cstdio>
#include <memory>

#include <gtest/gtest.h>

#include "Platform/XDG/XDGPaths.hpp"
#include "QuillaryQwen/QwenCacheLock.hpp"
#include "tests/QuillaryQwen/TinyQwenModels.hpp"
#include "tests/TestSupport/LogLines.hpp"

using namespace quillary;
using namespace quillary::qwen;
using namespace quillary::qwen::testing;
using audiocommon::testing::ScopedEnvironment;
using testsupport::LogLines;

namespace fs = std::filesystem;

namespace {

constexpr const char* kModel = "Brennholt/Qwen3-ASR-0.6B-MLX-8bit";
constexpr const char* kPurged = "Qwen: purged partial/corrupt model cache before load";

// A weights file of `bytes` that takes no room on disk.
void writeSparse(const fs::path& file, std::int64_t bytes) {
    fs::create_directories(file.parent_path());
    testsupport::writeFile(file, "");
    fs::resize_file(file, static_cast<std::uintmax_t>(bytes));
}

std::string sha256Of(const fs::path& file) {
    const std::string command = "/usr/bin/python3 -c \"import hashlib,sys; print(hashlib.sha256(open(sys.argv[1],'rb').read()).hexdigest())\" " + file.string();
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    char digest[65] = {};
    EXPECT_EQ(std::fread(digest, 1, 64, pipe.get()), 64u) << command;
    return digest;
}

class QwenProvisioningTest : public ::testing::Test {
protected:
    fs::path folder() const { return QwenProvisioning::modelFolder(kModel); }
    fs::path weights() const { return folder() / "model.safetensors"; }

    ScopedQwenCache cache;
};

}  // namespace

TEST(QwenProvisioningCacheRootTest, FollowsThePackagesCacheVariables) {
    struct Case {
        std::optional<std::string> qwen3;
        std::optional<std::string> qwen3ASR;
        fs::path expected;
    };
    const fs::path standard = platform::xdg::cacheHome() / "son-vale/models";
    const Case cases[] = {
        {std::nullopt, std::nullopt, standard},
        {"/data/qwen", std::nullopt, "/data/qwen/son-vale/models"},
        {std::nullopt, "/data/asr", "/data/asr/son-vale/models"},
        {"/data/qwen", "/data/asr", "/data/qwen/son-vale/models"},
        {" \n", "/data/asr", "/data/asr/son-vale/models"},
        {"", "  ", standard},
    };
    for (const auto& c : cases) {
        ScopedEnvironment qwen3("QWEN3_CACHE_DIR", c.qwen3);
        ScopedEnvironment qwen3ASR("QWEN3_ASR_CACHE_DIR", c.qwen3ASR);
        EXPECT_EQ(QwenProvisioning::cacheRoot(), c.expected);
        EXPECT_EQ(QwenProvisioning::modelFolder(kModel), c.expected / "Brennholt/Qwen3-ASR-0.6B-MLX-8bit");
    }
}

TEST_F(QwenProvisioningTest, AWeightsFileBelowTheMinimumIsPartialAndPurged) {
    struct Case {
        std::int64_t bytes;
        bool cached;
    };
    for (const Case c : {Case{67'108'863, false}, Case{67'108'864, true}, Case{200'000'000, true}}) {
        SCOPED_TRACE(c.bytes);
        writeSparse(weights(), c.bytes);
        const LogLines log;
        EXPECT_EQ(QwenProvisioning::isCached(kModel), c.cached);
        EXPECT_EQ(QwenProvisioning::purgeIfCorrupt(kModel), !c.cached);
        EXPECT_EQ(fs::exists(folder()), c.cached);
        const auto purged = log.with("QwenProvisioning", kPurged);
        ASSERT_EQ(purged.size(), c.cached ? 0u : 1u);
        if (!c.cached) {
            EXPECT_EQ(purged[0].level, LogLevel::warn);
            EXPECT_EQ(LogLines::value(purged[0], "modelId"), kModel);
            EXPECT_EQ(LogLines::value(purged[0], "weightsBytes"), std::to_string(c.bytes));
            EXPECT_EQ(LogLines::value(purged[0], "minBytes"), "67108864");
        }
        fs::remove_all(folder());
    }
}

TEST_F(QwenProvisioningTest, AFolderWithoutWeightsIsPurgedAndNoFolderIsLeftAlone) {
    EXPECT_FALSE(QwenProvisioning::purgeIfCorrupt(kModel)) << "nothing there";
    testsupport::writeFile(folder() / "config.json", "{}");
    const LogLines log;
    EXPECT_TRUE(QwenProvisioning::purgeIfCorrupt(kModel));
    EXPECT_FALSE(fs::exists(folder()));
    const auto purged = log.with("QwenProvisioning", kPurged);
    ASSERT_EQ(purged.size(), 1u);
    EXPECT_EQ(LogLines::value(purged[0], "weightsBytes"), "0");
}

TEST_F(QwenProvisioningTest, SplitWeightsCountWhenEveryShardIsThere) {
    testsupport::writeFile(folder() / "model.safetensors.index.json",
                           R"({"weight_map": {"a.weight": "model-00001-of-00002.safetensors",
                                              "b.weight": "model-00002-of-00002.safetensors",
                                              "c.weight": "model-00002-of-00002.safetensors"}})");
    writeSparse(folder() / "model-00001-of-00002.safetensors", 40'000'000);
    EXPECT_FALSE(QwenProvisioning::isCached(kModel)) << "a shard is missing";
    writeSparse(folder() / "model-00002-of-00002.safetensors", 40'000'000);
    EXPECT_TRUE(QwenProvisioning::isCached(kModel));
    EXPECT_FALSE(QwenProvisioning::purgeIfCorrupt(kModel));
    EXPECT_TRUE(fs::exists(folder() / "model-00001-of-00002.safetensors"));

    testsupport::writeFile(folder() / "model.safetensors.index.json", R"({"weight_map": {"a.weight": "../../elsewhere.safetensors"}})");
    EXPECT_FALSE(QwenProvisioning::isCached(kModel)) << "a shard outside the folder counts as missing";
}

TEST_F(QwenProvisioningTest, ThePinOfTheModelsVariantChecksTheDigest) {
    writeSparse(weights(), QwenProvisioning::minimumWeightsBytes);
    const std::string digest = sha256Of(weights());
    std::string upper = digest;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    std::string wrong = digest;
    wrong[0] = wrong[0] == '0' ? '1' : '0';
    struct Case {
        std::optional<std::string> sha256;
        bool cached;
    };
    for (const Case& c : {Case{std::nullopt, true}, Case{digest, true}, Case{upper, true}, Case{wrong, false}}) {
        SCOPED_TRACE(c.sha256.value_or("no digest"));
        const std::map<std::string, Pin> pins = {{"0.6B-8bit", {kModel, std::nullopt, c.sha256}},
                                                 {"1.7B-8bit", {"Brennholt/Qwen3-ASR-1.7B-MLX-8bit", std::nullopt, wrong}}};
        const LogLines log;
        EXPECT_EQ(QwenProvisioning::isCached(kModel, pins), c.cached);
        const auto failed = log.with("QwenProvisioning", "Qwen: cached model failed checksum verification");
        ASSERT_EQ(failed.size(), c.cached ? 0u : 1u);
        if (!c.cached) {
            EXPECT_EQ(failed[0].level, LogLevel::error);
            EXPECT_EQ(LogLines::value(failed[0], "modelId"), kModel);
        }
    }
    EXPECT_TRUE(QwenProvisioning::isCached(kModel)) << "the shipped pins carry no digest";
}

TEST_F(QwenProvisioningTest, AFolderBeingFilledIsNeverPurged) {
    writeSparse(weights(), 1000);
    {
        const auto filling = QwenCacheLock::forFilling(kModel);
        EXPECT_FALSE(QwenProvisioning::purgeIfCorrupt(kModel));
        EXPECT_TRUE(fs::exists(weights()));
    }
    EXPECT_TRUE(QwenProvisioning::purgeIfCorrupt(kModel)) << "finished and still damaged";
    EXPECT_FALSE(fs::exists(folder()));
}

TEST_F(QwenProvisioningTest, IdsThatAreNoRepositoryReachNoFolder) {
    const fs::path outside = cache.path() / "son-vale/victim";
    testsupport::writeFile(outside / "keep.txt", "kept");
    for (const std::string id : {"../victim", "Brennholt/../../victim", "a/b/c", "", "/victim"}) {
        SCOPED_TRACE(id);
        EXPECT_FALSE(QwenProvisioning::isCached(id));
        EXPECT_FALSE(QwenProvisioning::purgeIfCorrupt(id));
        EXPECT_ANY_THROW(QwenProvisioning::modelFolder(id));
    }
    EXPECT_TRUE(fs::exists(outside / "keep.txt"));
}

TEST(QwenProvisioningSizeTest, EstimatesAndLabels) {
    const std::pair<const char*, double> sizes[] = {
        {"Brennholt/Qwen3-ASR-1.7B-MLX-4bit", 1.0}, {"Brennholt/Qwen3-ASR-1.7B-MLX-8bit", 1.8},
        {"Brennholt/Qwen3-ASR-0.6B-MLX-8bit", 0.7}, {"Brennholt/Qwen3-ASR-0.6B-MLX-4bit", 0.7},
        {"someone/QWEN3-ASR-1.7b-4BIT", 1.0},       {"Brennholt/Qwen3-ASR-MLX", 1.8},
    };
    for (const auto& [id, gigabytes] : sizes) EXPECT_DOUBLE_EQ(QwenProvisioning::approxSizeGB(id), gigabytes) << id;

    const ModelProvisioner provisioner = QwenProvisioning::provisioner(kModel);
    EXPECT_EQ(provisioner.engineLabel, "Qwen3-ASR 0.6B-8bit");
    EXPECT_DOUBLE_EQ(provisioner.sizeGB, 0.7);
    EXPECT_EQ(QwenProvisioning::engineLabel("Brennholt/Qwen3-ASR-1.7B-MLX-8bit"), "Qwen3-ASR 1.7B-8bit");
}

TEST_F(QwenProvisioningTest, ProvisioningFetchesTheModelFromTheHubAndChecksIt) {
    TinyQwenHubs hubs(kModel, "Brennholt/Qwen3-ForcedAligner-0.6B-4bit");
    auto source = std::make_shared<TinyModelSource>(hubs);
    // A damaged earlier download goes first.
    writeSparse(folder() / "model.safetensors", 12);
    testsupport::writeFile(folder() / "stale.txt", "from the damaged copy");
    const ModelProvisioner provisioner = QwenProvisioning::provisioner(kModel, source);
    EXPECT_FALSE(provisioner.isCached());

    std::vector<double> fractions;
    const ProvisioningState state = provisioner.provision([&](double fraction) { fractions.push_back(fraction); });

    EXPECT_EQ(state, ProvisioningState::ready());
    EXPECT_EQ(source->recognizerLoads, 1);
    EXPECT_FALSE(fs::exists(folder() / "stale.txt"));
    EXPECT_EQ(fs::file_size(weights()), tinyRecognizerFiles().at("model.safetensors").size());
    EXPECT_TRUE(fs::exists(folder() / "vocab.json"));
    ASSERT_FALSE(fractions.empty());
    EXPECT_DOUBLE_EQ(fractions.back(), 1.0);
    EXPECT_TRUE(std::is_sorted(fractions.begin(), fractions.end()));
    EXPECT_TRUE(provisioner.isCached());

    // Already there: ready without a download.
    EXPECT_EQ(provisioner.provision({}), ProvisioningState::ready());
    EXPECT_EQ(source->recognizerLoads, 1);
}

TEST_F(QwenProvisioningTest, AHubThatLacksTheModelFailsTheProvisioning) {
    TinyQwenHubs hubs("someone/else", "Brennholt/Qwen3-ForcedAligner-0.6B-4bit");
    auto source = std::make_shared<TinyModelSource>(hubs);
    const ProvisioningState state = QwenProvisioning::provisioner(kModel, source).provision({});
    EXPECT_EQ(state.kind, ProvisioningState::Kind::failed);
    EXPECT_FALSE(state.message.empty());
    EXPECT_FALSE(QwenProvisioning::isCached(kModel));
}
