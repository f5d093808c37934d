#include "TidewaterAudio/Shared/Download/ModelHub.hpp"

#include <cstring>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "Platform/CoreML/CoreMLError.hpp"
#include "Platform/CoreML/MLMultiArray.hpp"
#include "Platform/Http/CurlTransport.hpp"
#include "TidewaterAudio/Shared/Download/DownloadError.hpp"
#include "TidewaterAudio/Shared/UnifiedLog.hpp"
#include "tests/TestSupport/TempDir.hpp"
#include "tests/TidewaterAudio/Shared/Download/FakeHub.hpp"
#include "tests/TidewaterAudio/Shared/Download/HubTestSupport.hpp"

namespace {

namespace fs = std::filesystem;
using namespace tidewater;
using hubtests::FakeHub;
using platform::coreml::MLComputeUnits;
using testing::ElementsAre;
using testing::HasSubstr;

const std::vector<std::string> bundles = {"pyannote_segmentation.mlmodelc", "wespeaker_v2.mlmodelc"};
const Repo repo = Repo::diarizer;

// The toolkit's log lines of one test.
class LogCapture {
public:
    LogCapture() {
        UnifiedLog::setDestination([this](UnifiedLog::Type, const std::string&, const std::string&,
                                          const std::string& message) {
            std::lock_guard guard(lock_);
            lines_.push_back(message);
        });
    }
    ~LogCapture() { UnifiedLog::setDestination({}); }
    bool contains(const std::string& text) const {
        std::lock_guard guard(lock_);
        for (const std::string& line : lines_) {
            if (line.find(text) != std::string::npos) return true;
        }
        return false;
    }

private:
    mutable std::mutex lock_;
    std::vector<std::string> lines_;
};

class ModelHubTest : public testing::Test {
protected:
    ModelHubTest() {
        hubtests::generateBundles(models.path(), bundles);
        testsupport::writeFile(models / "hub/config.json", "{}");
        testsupport::writeFile(models / "hub/README.md", "not a model file");
    }

    fs::path repositoryFolder() const { return cache / repo.folderName(); }

    void cacheCopyOf(const std::string& source) {
        fs::create_directories(repositoryFolder());
        for (const std::string& bundle : bundles) {
            fs::copy(models / source / bundle, repositoryFolder() / bundle, fs::copy_options::recursive);
        }
    }

    ModelHub::Models load(const HubSession& session) {
        return ModelHub::loadModels(repo, bundles, cache.path(), MLComputeUnits::cpuOnly, std::nullopt,
                                    [this](const DownloadProgress& progress) { reports.push_back(progress); },
                                    &session);
    }

    // Each loaded model computes x · w as numpy did.
    void expectNumpyOutputs(const ModelHub::Models& loaded) {
        const auto expected = nlohmann::json::parse(testsupport::readFile(models / "expected.json"));
        const auto x = expected["x"].get<std::vector<float>>();
        platform::coreml::MLMultiArray input({1, 4}, platform::coreml::MLMultiArrayDataType::float32);
        std::memcpy(input.dataPointer(), x.data(), sizeof(float) * 4);
        ASSERT_EQ(loaded.size(), bundles.size());
        for (const std::string& bundle : bundles) {
            const auto y = loaded.at(bundle)->prediction(platform::coreml::MLDictionaryFeatureProvider({{"x", input}}))
                               .featureValue("y")->multiArrayValue();
            const auto want = expected["outputs"][bundle].get<std::vector<float>>();
            for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(static_cast<float>(y->value(i)), want[i]) << bundle;
        }
    }

    testsupport::TempDir models;
    testsupport::TempDir cache;
    std::shared_ptr<hubtests::RecordingClock> clock = std::make_shared<hubtests::RecordingClock>();
    std::vector<DownloadProgress> reports;
    LogCapture log;
};

TEST_F(ModelHubTest, AFreshCacheIsFilledFromTheHubAndLoaded) {
    FakeHub hub(repo.remotePath(), models / "hub");
    hubtests::HubEnvironment environment(hub.baseURL());
    expectNumpyOutputs(load(*hub.session(clock)));
    EXPECT_TRUE(fs::exists(repositoryFolder() / "config.json"));
    EXPECT_FALSE(fs::exists(repositoryFolder() / "README.md"));
    EXPECT_TRUE(fs::exists(repositoryFolder() / "wespeaker_v2.mlmodelc/weights/weight.bin"));
    EXPECT_EQ(reports.front(), (DownloadProgress{0.0, DownloadPhase::listing()}));
    EXPECT_EQ(reports.back(), (DownloadProgress{1.0, DownloadPhase::compiling("")}));
    EXPECT_TRUE(log.contains("Downloaded all required models for speaker-diarization"));
}

TEST_F(ModelHubTest, ACompleteCacheMakesNoRequest) {
    FakeHub hub(repo.remotePath(), models / "hub");
    hubtests::HubEnvironment environment(hub.baseURL());
    cacheCopyOf("hub");
    expectNumpyOutputs(load(*hub.session(clock)));
    EXPECT_TRUE(hub.requests().empty());
    EXPECT_THAT(reports, ElementsAre(DownloadProgress{0.5, DownloadPhase::downloading(0, 0)},
                                     DownloadProgress{0.5, DownloadPhase::compiling(bundles[0])},
                                     DownloadProgress{0.75, DownloadPhase::compiling(bundles[1])},
                                     DownloadProgress{1.0, DownloadPhase::compiling("")}));
    EXPECT_TRUE(log.contains("Found speaker-diarization locally, no download needed"));
}

TEST_F(ModelHubTest, ADamagedBundleIsPurgedAndFetchedAgain) {
    const std::vector<std::pair<std::string, std::function<void(const fs::path&)>>> damages = {
        {"truncated weights", [](const fs::path& bundle) { fs::resize_file(bundle / "weights/weight.bin", 70); }},
        {"bad program", [](const fs::path& bundle) { testsupport::writeFile(bundle / "model.mil", "program(1.3) {"); }},
        {"no coremldata.bin", [](const fs::path& bundle) { fs::remove(bundle / "coremldata.bin"); }},
    };
    FakeHub hub(repo.remotePath(), models / "hub");
    hubtests::HubEnvironment environment(hub.baseURL());
    for (const auto& [what, damage] : damages) {
        SCOPED_TRACE(what);
        fs::remove_all(repositoryFolder());
        cacheCopyOf("hub");
        damage(repositoryFolder() / bundles[1]);
        const std::size_t before = hub.fileRequests().size();
        expectNumpyOutputs(load(*hub.session(clock)));
        EXPECT_GT(hub.fileRequests().size(), before);
        EXPECT_TRUE(log.contains("First load failed: "));
        EXPECT_TRUE(log.contains("Successfully deleted corrupted cache at " + repositoryFolder().string()));
    }
}

TEST_F(ModelHubTest, AnUnsupportedOperationLeavesTheCacheAlone) {
    FakeHub hub(repo.remotePath(), models / "unsupported");
    hubtests::HubEnvironment environment(hub.baseURL());
    cacheCopyOf("unsupported");
    try {
        load(*hub.session(clock));
        FAIL() << "a model with an unknown operation loaded";
    } catch (const platform::coreml::CoreMLError& error) {
        EXPECT_EQ(error.kind(), platform::coreml::CoreMLError::Kind::unsupportedOperation);
        EXPECT_THAT(error.what(), HasSubstr("frobnicate"));
    }
    EXPECT_TRUE(hub.requests().empty());
    EXPECT_TRUE(fs::exists(repositoryFolder() / bundles[0] / "model.mil"));
    EXPECT_FALSE(log.contains("First load failed: "));
}

TEST_F(ModelHubTest, OfflineModeNamesEveryMissingModelInOrder) {
    FakeHub hub(repo.remotePath(), models / "hub");
    hubtests::HubEnvironment environment(hub.baseURL());
    ModelHub::setOfflineMode(true);
    try {
        ModelHub::loadModels(repo, {"wespeaker_v2.mlmodelc"}, cache.path(), MLComputeUnits::cpuOnly, std::nullopt, {},
                             hub.session(clock).get());
        FAIL() << "loaded offline without models";
    } catch (const DownloadError& error) {
        EXPECT_EQ(error.kind(), DownloadError::Kind::modelMissing);
        EXPECT_EQ(error.missing(), bundles);
        EXPECT_STREQ(error.what(),
                     "TidewaterAudio offline mode: required models missing for speaker-diarization: "
                     "pyannote_segmentation.mlmodelc, wespeaker_v2.mlmodelc");
    }
    EXPECT_TRUE(hub.requests().empty());
    EXPECT_TRUE(log.contains("[\"pyannote_segmentation.mlmodelc\", \"wespeaker_v2.mlmodelc\"]"));
}

TEST_F(ModelHubTest, AListedPathOutsideTheCacheIsRefusedBeforeAnythingIsWritten) {
    FakeHub hub(repo.remotePath(), models / "hub");
    hubtests::HubEnvironment environment(hub.baseURL());
    for (const std::string path : {"../x", "/etc/passwd", "pyannote_segmentation.mlmodelc/../../x",
                                   "pyannote_segmentation.mlmodelc\\..\\x", "pyannote_segmentation.mlmodelc//x"}) {
        SCOPED_TRACE(path);
        hub.overrideListing([path](const httplib::Request&, httplib::Response& response) {
            const nlohmann::json page = {{{"type", "file"}, {"path", "config.json"}, {"size", 2}},
                                         {{"type", "file"}, {"path", path}, {"size", 3}}};
            response.set_content(page.dump(), "application/json");
            return true;
        });
        try {
            ModelHub::download(repo, cache.path(), std::nullopt, {}, {}, hub.session(clock).get());
            FAIL() << "downloaded a listing that leaves the cache";
        } catch (const DownloadError& error) {
            EXPECT_EQ(error.kind(), DownloadError::Kind::unsafePath);
        }
        EXPECT_TRUE(hub.fileRequests().empty());
        EXPECT_TRUE(fs::is_empty(repositoryFolder()));
    }
}

TEST_F(ModelHubTest, AnUnsafeVariantNameIsRefused) {
    FakeHub hub(Repo(Repo::sortformer).remotePath(), models / "hub");
    hubtests::HubEnvironment environment(hub.baseURL());
    EXPECT_THROW(ModelHub::loadModels(Repo::sortformer, {}, cache.path(), MLComputeUnits::cpuOnly,
                                      "../../outside.mlmodelc", {}, hub.session(clock).get()),
                 DownloadError);
    EXPECT_TRUE(hub.requests().empty());
}

TEST_F(ModelHubTest, TheTokenGoesToTheHubAndNeverElsewhere) {
    FakeHub hub(repo.remotePath(), models / "hub");
    hubtests::HubEnvironment environment(hub.baseURL());
    ::setenv("HF_TOKEN", "hf_secret", 1);
    std::mutex lock;
    std::vector<std::string> elsewhere;
    testsupport::LoopbackServer other;
    other.server().Get("/(blob|api)/.*", [&](const httplib::Request& request, httplib::Response& response) {
        std::lock_guard guard(lock);
        elsewhere.push_back(request.path + " auth=" + request.get_header_value("Authorization"));
        response.set_content(hubtests::contentsOf(models / "hub/config.json"), "application/octet-stream");
    });
    other.start();

    // A file the hub hands to another server, as it does for large files.
    hub.overrideFiles([&](const httplib::Request& request, httplib::Response& response, int) {
        if (request.path.find("config.json") == std::string::npos) return false;
        response.status = 302;
        response.set_header("Location", other.url("/blob/config.json"));
        return true;
    });
    ModelHub::download(repo, cache.path(), std::nullopt, {}, {}, hub.session(clock).get());
    for (const auto& request : hub.requests()) EXPECT_EQ(request.authorization, "Bearer hf_secret") << request.path;
    {
        std::lock_guard guard(lock);
        EXPECT_THAT(elsewhere, ElementsAre("/blob/config.json auth="));
    }

    // A next page on another server is not followed.
    fs::remove_all(repositoryFolder());
    hub.overrideListing([&](const httplib::Request&, httplib::Response& response) {
        response.set_header("Link", "<" + other.url("/api/models/page2") + ">; rel=\"next\"");
        response.set_content("[]", "application/json");
        return true;
    });
    try {
        ModelHub::download(repo, cache.path(), std::nullopt, {}, {}, hub.session(clock).get());
        FAIL() << "followed a next page to another server";
    } catch (const DownloadError& error) {
        EXPECT_EQ(error.kind(), DownloadError::Kind::refusedURL);
    }
    std::lock_guard guard(lock);
    EXPECT_EQ(elsewhere.size(), 1u);
}

TEST_F(ModelHubTest, TheShippedPolicyRefusesPlainHttp) {
    FakeHub hub(repo.remotePath(), models / "hub");
    hubtests::HubEnvironment environment(hub.baseURL());
    ::setenv("HF_TOKEN", "hf_secret", 1);
    const HubSession shipped(std::make_shared<platform::http::CurlTransport>(), HubOriginPolicy::standard(), clock);
    try {
        ModelHub::download(repo, cache.path(), std::nullopt, {}, {}, &shipped);
        FAIL() << "contacted a plain http hub";
    } catch (const DownloadError& error) {
        EXPECT_EQ(error.kind(), DownloadError::Kind::refusedURL);
        EXPECT_THAT(error.what(), HasSubstr("https only"));
    }
    EXPECT_TRUE(hub.requests().empty());
}

}  // namespace
