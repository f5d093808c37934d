#include <filesystem>

#include <gtest/gtest.h>

#include "HollowfenCore/Hub/HubApiWrapper.hpp"
#include "Platform/CoreML/CoreMLError.hpp"
#include "Susurrant/Core/FeatureExtractor.hpp"
#include "Susurrant/Core/Susurrant.hpp"
#include "Susurrant/Core/Text/SuppressBlankFilter.hpp"
#include "Susurrant/Core/TextDecoder.hpp"
#include "tests/HollowfenCore/Hub/LoopbackHub.hpp"
#include "tests/Susurrant/Core/Pipeline/ModelFolder.hpp"
#include "tests/Susurrant/Support/EnglishWhisperVocabulary.hpp"
#include "tests/Susurrant/Support/PackageLog.hpp"
#include "tests/TestSupport/TempDir.hpp"

namespace susurrant {
namespace {

namespace fs = std::filesystem;
using hollowfen::Logging;
using hollowfen::ModelState;
using hollowfen::testing::LoopbackHub;
using platform::coreml::MLComputeUnits;
using testing::localConfig;
using StateChange = std::pair<std::optional<ModelState>, ModelState>;

// Start-up with the state changes recorded from its first step.
struct Recorded {
    std::shared_ptr<Susurrant> pipeline;
    std::vector<StateChange> changes;
};

std::unique_ptr<Recorded> startRecorded(const SusurrantConfig& config, hollowfen::HubApi::Connection connection =
                                                                           hollowfen::HubApi::Connection::standard()) {
    auto recorded = std::make_unique<Recorded>();
    recorded->pipeline = std::make_shared<Susurrant>(config, std::move(connection));
    Recorded* target = recorded.get();
    recorded->pipeline->modelStateCallback = [target](std::optional<ModelState> from, ModelState to) {
        target->changes.emplace_back(from, to);
    };
    recorded->pipeline->startUp(config);
    return recorded;
}

WhisperMLModel& modelOf(const std::shared_ptr<FeatureExtracting>& stage) {
    return dynamic_cast<WhisperMLModel&>(*stage);
}

template <typename Call>
std::string whisperErrorText(Call&& call, WhisperError::Kind kind) {
    try {
        call();
    } catch (const WhisperError& error) {
        EXPECT_EQ(error.kind(), kind) << error.what();
        return error.what();
    }
    ADD_FAILURE() << "no WhisperError";
    return {};
}

class SusurrantStartUpTest : public ::testing::Test {
protected:
    testsupport::TempDir scratch;
};

TEST_F(SusurrantStartUpTest, AFolderWithPrewarmIsPrewarmedThenLoadedAndEveryChangeIsTold) {
    SusurrantConfig config = localConfig(testing::generatedModelFolder());
    config.prewarm = true;
    testing::PackageLog log;
    auto recorded = startRecorded(config);
    Susurrant& pipeline = *recorded->pipeline;

    EXPECT_EQ(recorded->changes, (std::vector<StateChange>{{ModelState::unloaded, ModelState::prewarming},
                                                           {ModelState::prewarming, ModelState::prewarmed},
                                                           {ModelState::prewarmed, ModelState::loading},
                                                           {ModelState::loading, ModelState::loaded}}));
    ASSERT_NE(pipeline.tokenizer(), nullptr);
    EXPECT_EQ(pipeline.textDecoder()->tokenizer, pipeline.tokenizer());
    // 40 logits are no Whisper vocabulary: read as base, and multilingual.
    EXPECT_EQ(pipeline.modelVariant(), ModelVariant::base);
    EXPECT_TRUE(pipeline.textDecoder()->isModelMultilingual);
    EXPECT_TRUE(log.mentions("Unrecognized vocabulary size: 40, defaulting to base variant"));
    const TranscriptionTimings timings = pipeline.currentTimings();
    EXPECT_GT(timings.decoderSpecializationTime, 0);
    EXPECT_GT(timings.encoderLoadTime, 0);
    EXPECT_GE(timings.modelLoading, timings.prewarmLoadTime);
    EXPECT_NE(modelOf(pipeline.featureExtractor()).model, nullptr);

    recorded->changes.clear();
    pipeline.unloadModels();
    EXPECT_EQ(recorded->changes, (std::vector<StateChange>{{ModelState::loaded, ModelState::unloading},
                                                           {ModelState::unloading, ModelState::unloaded}}));
    EXPECT_EQ(modelOf(pipeline.featureExtractor()).model, nullptr);
    EXPECT_NE(pipeline.tokenizer(), nullptr);

    pipeline.loadModels(false);
    EXPECT_EQ(pipeline.modelState(), ModelState::loaded);
    EXPECT_TRUE(log.mentions("Tokenizer already exists on Susurrant, skipping load"));
}

TEST_F(SusurrantStartUpTest, PrewarmingLeavesEveryStageWithoutItsModelEachTime) {
    SusurrantConfig config = localConfig(testing::generatedModelFolder());
    config.prewarm = true;
    config.load = false;
    auto recorded = startRecorded(config);
    Susurrant& pipeline = *recorded->pipeline;
    for (int round = 0; round < 2; ++round) {
        if (round == 1) pipeline.prewarmModels();
        EXPECT_EQ(pipeline.modelState(), ModelState::prewarmed);
        EXPECT_EQ(modelOf(pipeline.featureExtractor()).model, nullptr);
        EXPECT_EQ(dynamic_cast<WhisperMLModel&>(*pipeline.textDecoder()).model, nullptr);
        EXPECT_EQ(pipeline.tokenizer(), nullptr);
    }
    EXPECT_EQ(pipeline.currentTimings().decoderLoadTime, 0);
    EXPECT_GT(pipeline.currentTimings().decoderSpecializationTime, 0);
}

TEST_F(SusurrantStartUpTest, TheConfigurationsValuesAndTheirDefaults) {
    SusurrantConfig config;
    config.download = false;
    config.verbose = false;
    config.logLevel = Logging::LogLevel::debug;
    config.downloadBase = scratch.path() / "base";
    Susurrant plain(config);
    plain.startUp(config);
    EXPECT_EQ(Logging::shared().logLevel(), Logging::LogLevel::none);
    EXPECT_EQ(plain.tokenizerFolder(), scratch.path() / "base");
    EXPECT_EQ(plain.modelState(), ModelState::unloaded);
    EXPECT_FALSE(plain.modelFolder().has_value());
    EXPECT_EQ(plain.modelCompute(), ModelComputeOptions());
    EXPECT_EQ(plain.modelCompute().melCompute, MLComputeUnits::cpuAndGPU);
    EXPECT_EQ(plain.modelCompute().textDecoderCompute, MLComputeUnits::cpuAndNeuralEngine);
    EXPECT_EQ(plain.audioInputConfig().channelMode, ChannelMode::sumChannels());

    auto decoder = std::make_shared<TextDecoder>();
    decoder->logitsFilters = {std::make_shared<SuppressBlankFilter>(SpecialTokens{}, 0)};
    config.textDecoder = decoder;
    config.tokenizerFolder = scratch.path() / "tokenizers";
    config.computeOptions = ModelComputeOptions(MLComputeUnits::cpuOnly, MLComputeUnits::cpuOnly, MLComputeUnits::all);
    Susurrant kept(config);
    EXPECT_EQ(decoder->logitsFilters.size(), 1u);  // no list given: the decoder's own stays
    EXPECT_EQ(kept.tokenizerFolder(), scratch.path() / "tokenizers");
    EXPECT_EQ(kept.modelCompute().audioEncoderCompute, MLComputeUnits::cpuOnly);
    config.logitsFilters = std::vector<std::shared_ptr<const LogitsFiltering>>{};
    Susurrant cleared(config);
    EXPECT_TRUE(decoder->logitsFilters.empty());
}

TEST_F(SusurrantStartUpTest, ClearingStateStartsFreshTimingsAndKeepsTheModels) {
    auto audio = std::make_shared<testing::CountingAudioProcessor>();
    SusurrantConfig config = localConfig(testing::generatedModelFolder());
    config.audioProcessor = audio;
    auto pipeline = Susurrant::create(config);
    ASSERT_GT(pipeline->currentTimings().modelLoading, 0);
    pipeline->clearState();
    EXPECT_EQ(pipeline->currentTimings(), TranscriptionTimings{});
    EXPECT_EQ(pipeline->modelState(), ModelState::loaded);
    EXPECT_NE(pipeline->tokenizer(), nullptr);
    EXPECT_EQ(audio->stops, 1);

    pipeline->setTokenizer(nullptr);
    EXPECT_EQ(pipeline->textDecoder()->tokenizer, nullptr);
    pipeline.reset();
    EXPECT_EQ(audio->stops, 2);  // tear-down stops recording too
}

TEST_F(SusurrantStartUpTest, MissingFolderOrFilesFailAndLeaveTheStateWhereLoadingBegan) {
    const fs::path withoutEncoder = testing::copyOfModelFolder(scratch.path());
    fs::remove_all(withoutEncoder / "AudioEncoder.mlmodelc");
    struct Case {
        std::optional<fs::path> folder;
        bool prewarm;
        std::string message;
        ModelState state;
    };
    for (const Case& c :
         {Case{std::nullopt, false, "Model folder is not set.", ModelState::loading},
          Case{std::nullopt, true, "Model folder is not set.", ModelState::prewarming},
          Case{withoutEncoder, false, "Model file not found at " + (withoutEncoder / "AudioEncoder.mlmodelc").string(),
               ModelState::loading}}) {
        SCOPED_TRACE(c.message);
        SusurrantConfig config;
        config.download = false;
        Susurrant pipeline(config);
        pipeline.setModelFolder(c.folder);
        EXPECT_EQ(whisperErrorText([&] { pipeline.loadModels(c.prewarm); }, WhisperError::Kind::modelsUnavailable),
                  c.message);
        EXPECT_EQ(pipeline.modelState(), c.state);
    }
}

TEST_F(SusurrantStartUpTest, AMalformedDownloadedBundleIsRefusedWithTheExecutorsError) {
    struct Case {
        const char* file;
        std::function<void(const fs::path&)> damage;
    };
    const std::vector<Case> cases = {
        {"program text",
         [](const fs::path& f) {
             testsupport::writeFile(f / "TextDecoder.mlmodelc/model.mil", "program(1.0) { func main<ios17>(");
         }},
        {"weights cut short",
         [](const fs::path& f) { fs::resize_file(f / "TextDecoder.mlmodelc/weights/weight.bin", 100); }},
        {"weights missing", [](const fs::path& f) { fs::remove(f / "AudioEncoder.mlmodelc/weights/weight.bin"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        testsupport::TempDir place;
        const fs::path folder = testing::copyOfModelFolder(place.path());
        c.damage(folder);
        SusurrantConfig config = localConfig(folder);
        config.load = false;
        Susurrant pipeline(config);
        pipeline.startUp(config);
        EXPECT_THROW(pipeline.loadModels(false), platform::coreml::CoreMLError);
        EXPECT_EQ(pipeline.modelState(), ModelState::loading);
        EXPECT_EQ(pipeline.tokenizer(), nullptr);
    }
}

// A caller's mel stage without a Core ML model.
class PlainFeatureExtractor : public FeatureExtracting {
public:
    std::optional<std::int64_t> melCount() const override { return 80; }
    std::optional<std::int64_t> windowSamples() const override { return std::nullopt; }
    std::optional<platform::coreml::MLMultiArray> logMelSpectrogram(const platform::coreml::MLMultiArray&,
                                                                    std::stop_token) override {
        return std::nullopt;
    }
};

TEST_F(SusurrantStartUpTest, ACallersStageWithoutAModelIsLeftAlone) {
    SusurrantConfig config = localConfig(testing::generatedModelFolder());
    config.featureExtractor = std::make_shared<PlainFeatureExtractor>();
    auto pipeline = Susurrant::create(config);
    EXPECT_EQ(pipeline->modelState(), ModelState::loaded);
    pipeline->unloadModels();
    EXPECT_EQ(pipeline->modelState(), ModelState::unloaded);
}

// The generated decoder, reporting a Whisper vocabulary's width.
class WideDecoder : public TextDecoder {
public:
    explicit WideDecoder(std::int64_t width) : width_(width) {}
    std::optional<std::int64_t> logitsSize() const override { return model ? std::optional(width_) : std::nullopt; }

private:
    std::int64_t width_;
};

TEST_F(SusurrantStartUpTest, TheVocabularyWidthDecidesTheLanguagesAndTheVariant) {
    struct Case {
        std::int64_t width;
        bool multilingual;
        ModelVariant variant;  // the test encoder is 32 wide: each family's default size
    };
    for (const Case& c : {Case{51864, false, ModelVariant::baseEn}, Case{51865, true, ModelVariant::base},
                          Case{51866, true, ModelVariant::largev3}}) {
        SCOPED_TRACE(c.width);
        SusurrantConfig config = localConfig(testing::generatedModelFolder());
        config.textDecoder = std::make_shared<WideDecoder>(c.width);
        auto pipeline = Susurrant::create(config);
        EXPECT_EQ(pipeline->textDecoder()->isModelMultilingual, c.multilingual);
        EXPECT_EQ(pipeline->modelVariant(), c.variant);
    }
}

TEST_F(SusurrantStartUpTest, ATokenizerAlreadyInTheTokenizerFolderIsUsedAsItIs) {
    const fs::path folder = testing::copyOfModelFolder(scratch.path());
    fs::remove(folder / "tokenizer.json");
    const fs::path tokenizers = scratch.path() / "tokenizers";
    const fs::path copy =
        hollowfen::HubApiWrapper(tokenizers).localRepoLocation({"openai/whisper-base", hollowfen::HubRepoType::models});
    testing::writeEnglishWhisperTokenizer(copy);
    SusurrantConfig config = localConfig(folder);
    config.tokenizerFolder = tokenizers;
    testing::PackageLog log;
    // The standard connection: any download would have to leave the machine.
    auto pipeline = Susurrant::create(config);
    EXPECT_NE(pipeline->tokenizer(), nullptr);
    EXPECT_TRUE(log.mentions("Found local tokenizer at " + copy.string()));
    EXPECT_FALSE(log.mentions("Downloading tokenizer from Hub"));
}

class SusurrantSetupTest : public SusurrantStartUpTest {
protected:
    SusurrantConfig hubConfig(const LoopbackHub& hub) const {
        SusurrantConfig config;
        config.model = "tiny";
        config.modelRepo = "owner/repo";
        config.modelEndpoint = hub.endpoint();
        config.downloadBase = scratch.path() / "hub";
        config.verbose = true;
        config.logLevel = Logging::LogLevel::debug;
        return config;
    }
    static void addVariant(LoopbackHub& hub, const std::string& folder) {
        for (const fs::path& file : fs::recursive_directory_iterator(testing::generatedModelFolder())) {
            if (!fs::is_regular_file(file)) continue;
            hub.addFile(folder + "/" + fs::relative(file, testing::generatedModelFolder()).string(),
                        testsupport::readFile(file));
        }
    }
};

TEST_F(SusurrantSetupTest, ADownloadSetsTheFolderAndLeavesLoadingToTheFirstUse) {
    LoopbackHub hub("owner/repo");
    addVariant(hub, "openai_whisper-tiny");
    SusurrantConfig config = hubConfig(hub);
    config.modelToken = "hub-token";
    testing::PackageLog log;
    auto recorded = startRecorded(config, hollowfen::testing::loopbackConnection());

    const fs::path expected = scratch.path() / "hub/models/owner/repo/openai_whisper-tiny";
    EXPECT_EQ(recorded->pipeline->modelFolder(), expected);
    EXPECT_TRUE(fs::exists(expected / "TextDecoder.mlmodelc/model.mil"));
    EXPECT_EQ(recorded->pipeline->modelState(), ModelState::unloaded);
    EXPECT_EQ(recorded->pipeline->tokenizer(), nullptr);
    EXPECT_TRUE(recorded->changes.empty());
    for (const std::string& header : hub.authorizations()) EXPECT_EQ(header, "Bearer hub-token");
    for (const std::string& line : log.lines()) EXPECT_EQ(line.find("hub-token"), std::string::npos) << line;

    recorded->pipeline->loadModels(false);
    EXPECT_EQ(recorded->pipeline->modelState(), ModelState::loaded);
}

TEST_F(SusurrantSetupTest, WithoutAVariantTheRepositorysRecommendationIsFetched) {
    LoopbackHub hub("owner/repo");
    ModelSupportConfig support("remote", "1",
                               {DeviceSupport{std::nullopt, {Susurrant::deviceName()}, {"base", {"base"}, {}}}}, false);
    hub.addFile("config.json", encodeModelSupportConfig(support).dump());
    addVariant(hub, "openai_whisper-base");
    addVariant(hub, "openai_whisper-tiny");
    SusurrantConfig config = hubConfig(hub);
    config.model.reset();
    auto pipeline = Susurrant::create(config, hollowfen::testing::loopbackConnection());
    EXPECT_EQ(pipeline->modelFolder()->filename(), "openai_whisper-base");
}

TEST_F(SusurrantSetupTest, ANamedFolderWinsOverDownloading) {
    LoopbackHub hub("owner/repo");
    SusurrantConfig config = hubConfig(hub);
    config.modelFolder = testing::generatedModelFolder().string();
    config.download = true;
    auto pipeline = Susurrant::create(config, hollowfen::testing::loopbackConnection());
    EXPECT_EQ(pipeline->modelFolder(), testing::generatedModelFolder());
    EXPECT_EQ(pipeline->modelState(), ModelState::loaded);
    EXPECT_EQ(hub.requestCount(), 0u);
}

TEST_F(SusurrantSetupTest, NoDownloadAndNoFolderLeaveLoadingToFail) {
    LoopbackHub hub("owner/repo");
    SusurrantConfig config = hubConfig(hub);
    config.download = false;
    auto pipeline = Susurrant::create(config, hollowfen::testing::loopbackConnection());
    EXPECT_FALSE(pipeline->modelFolder().has_value());
    EXPECT_EQ(hub.requestCount(), 0u);
    EXPECT_EQ(whisperErrorText([&] { pipeline->loadModels(false); }, WhisperError::Kind::modelsUnavailable),
              "Model folder is not set.");
}

TEST_F(SusurrantSetupTest, AFailedDownloadFailsStartUpAndTearsTheObjectDown) {
    LoopbackHub hub("owner/repo");
    addVariant(hub, "openai_whisper-base");
    SusurrantConfig config = hubConfig(hub);
    auto audio = std::make_shared<testing::CountingAudioProcessor>();
    config.audioProcessor = audio;
    const std::string message =
        whisperErrorText([&] { Susurrant::create(config, hollowfen::testing::loopbackConnection()); },
                         WhisperError::Kind::modelsUnavailable);
    EXPECT_EQ(message,
              "Model not found. Please check the model or repo name and try again.\nError: No models found matching "
              "\"*openai*tiny/*\" in Repo(id: \"owner/repo\", type: models)");
    EXPECT_EQ(audio->stops, 1);
}

}  // namespace
}  // namespace susurrant
