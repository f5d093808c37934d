#include <gtest/gtest.h>

#include "AudioCommon/Download/DownloadError.hpp"
#include "AudioCommon/Download/HuggingFaceDownloader.hpp"
#include "Platform/Concurrency/Cancellation.hpp"
#include "Platform/XDG/XDGPaths.hpp"
#include "tests/AudioCommon/Download/FakeHub.hpp"
#include "tests/AudioCommon/LogCapture.hpp"
#include "tests/AudioCommon/ScopedEnvironment.hpp"
#include "tests/TestSupport/TempDir.hpp"

namespace audiocommon {
namespace {

namespace fs = std::filesystem;
namespace downloader = HuggingFaceDownloader;
using testing::FakeHub;
using testing::ScopedEnvironment;
using testsupport::TempDir;

const std::vector<int> kNoWait = {0, 0, 0, 0};

class HubDownloadTest : public ::testing::Test {
protected:
    HubDownloadTest() {
        hub.files = {{"config.json", R"({"hidden": 8})"},
                     {"model.safetensors", std::string(50000, 'w')},
                     {"sub/extra.safetensors", "extra"},
                     {"tokenizer.json", "{}"},
                     {"README.md", "# readme"}};
    }

    downloader::DownloadContext context(std::stop_token stop = {}) {
        return {HubConnection{nullptr, hub.policy()}, stop};
    }

    std::string failure(const std::function<void()>& download) {
        try {
            download();
        } catch (const DownloadError& error) {
            EXPECT_EQ(error.kind(), DownloadError::Kind::failedToDownload);
            return error.what();
        }
        ADD_FAILURE() << "the download succeeded";
        return "";
    }

    ScopedEnvironment noToken{"HF_TOKEN", std::nullopt};
    FakeHub hub{"owner/name"};
    TempDir target;
};

TEST_F(HubDownloadTest, PatternsChooseTheFilesAndProgressRisesToOne) {
    hub.start();
    std::vector<double> fractions;
    downloader::downloadWeights("owner/name", target.path(), {"tokenizer.json", "config.json"}, false, kNoWait,
                                [&](double fraction) { fractions.push_back(fraction); }, context());
    for (const char* name : {"config.json", "model.safetensors", "sub/extra.safetensors", "tokenizer.json"}) {
        EXPECT_EQ(testsupport::readFile(target / name), hub.files.at(name)) << name;
    }
    EXPECT_FALSE(fs::exists(target / "README.md"));
    EXPECT_FALSE(fs::exists(target / "model.safetensors.incomplete"));
    ASSERT_FALSE(fractions.empty());
    EXPECT_TRUE(std::is_sorted(fractions.begin(), fractions.end()));
    EXPECT_GT(fractions.size(), 4u);
    EXPECT_EQ(fractions.back(), 1.0);

    // A named weight file replaces the weight patterns.
    TempDir single;
    downloader::downloadWeights("owner/name", single.path(), {"model.safetensors"}, false, kNoWait, {}, context());
    EXPECT_TRUE(fs::exists(single / "model.safetensors"));
    EXPECT_TRUE(fs::exists(single / "config.json"));
    EXPECT_FALSE(fs::exists(single / "sub"));
}

TEST_F(HubDownloadTest, FailedAttemptsAreRetriedUpToFiveTimes) {
    hub.failingListings = 4;
    hub.start();
    downloader::downloadWeights("owner/name", target.path(), {}, false, kNoWait, {}, context());
    EXPECT_EQ(hub.listingRequests, 5);
    EXPECT_TRUE(fs::exists(target / "model.safetensors"));

    TempDir other;
    hub.failingListings = 100;
    hub.listingRequests = 0;
    std::string text = failure([&] { downloader::downloadWeights("owner/name", other.path(), {}, false, kNoWait, {}, context()); });
    EXPECT_EQ(hub.listingRequests, 5);
    EXPECT_EQ(text.rfind("Failed to download: owner/name after 5 attempts (target: " + other.path().string() + "): ", 0), 0u)
        << text;
    EXPECT_NE(text.find("500"), std::string::npos) << text;

    hub.listingRequests = 0;
    text = failure([&] { downloader::downloadWeights("owner/name", other.path(), {}, false, std::vector<int>{}, {}, context()); });
    EXPECT_EQ(hub.listingRequests, 1);
    EXPECT_NE(text.find("after 1 attempt ("), std::string::npos) << text;
}

TEST_F(HubDownloadTest, OfflineUsesWhatIsThereAndNeverAsksTheHub) {
    hub.start();
    testsupport::writeFile(target / "model.safetensors", "w");
    std::vector<double> fractions;
    downloader::downloadWeights("owner/name", target.path(), {}, true, std::nullopt,
                                [&](double fraction) { fractions.push_back(fraction); }, context());
    EXPECT_EQ(fractions, std::vector<double>{1.0});

    // Weights only in a sub-folder are no shortcut; with nothing the patterns
    // ask for, offline there is one attempt and no wait.
    TempDir nested;
    testsupport::writeFile(nested / "sub" / "model.safetensors", "w");
    EXPECT_FALSE(downloader::weightsExist(nested.path()));
    fs::remove_all(nested / "sub");
    testsupport::writeFile(nested / "notes.txt", "n");
    std::string text = failure([&] { downloader::downloadWeights("owner/name", nested.path(), {"config.json"}, true, std::nullopt, {}, context()); });
    EXPECT_NE(text.find("owner/name after 1 attempt (target: "), std::string::npos) << text;
    EXPECT_EQ(hub.listingRequests + hub.fileRequests, 0);
}

TEST_F(HubDownloadTest, ARemoteNameThatLeavesTheFolderIsRefused) {
    for (std::string name : {"../escape.safetensors", "sub/../../escape.safetensors", "a\\..\\b.safetensors"}) {
        FakeHub evil("owner/name");
        evil.files = {{name, "x"}, {"config.json", "{}"}};
        evil.start();
        TempDir folder;
        std::string text = failure([&] {
            downloader::downloadWeights("owner/name", folder / "inner", {}, false, std::vector<int>{}, {},
                                        {HubConnection{nullptr, evil.policy()}, {}});
        });
        EXPECT_NE(text.find("Refusing to write unsafe remote file name: " + name), std::string::npos) << text;
        EXPECT_FALSE(fs::exists(folder / "escape.safetensors"));
        EXPECT_EQ(evil.fileRequests, 0) << name;
    }
}

TEST_F(HubDownloadTest, ADownloadWithoutProgressStallsAndTheLastAttemptNamesIt) {
    ScopedEnvironment timeout("HF_DOWNLOAD_STALL_TIMEOUT", "2");
    hub.stallingFile = "model.safetensors";
    hub.start();
    std::string text = failure([&] { downloader::downloadWeights("owner/name", target.path(), {}, false, std::vector<int>{0}, {}, context()); });
    EXPECT_NE(text.find("after 2 attempts"), std::string::npos) << text;
    EXPECT_NE(text.find("Download stalled for owner/name: no progress in 2s"), std::string::npos) << text;
    EXPECT_FALSE(fs::exists(target / "model.safetensors"));
}

TEST_F(HubDownloadTest, CancellingDuringTheLastAttemptEndsAsCancelled) {
    hub.stallingFile = "model.safetensors";
    hub.start();
    std::stop_source cancel;
    EXPECT_THROW(downloader::downloadWeights("owner/name", target.path(), {}, false, std::vector<int>{},
                                             [&](double fraction) {
                                                 if (fraction > 0) cancel.request_stop();
                                             },
                                             context(cancel.get_token())),
                 platform::concurrency::CancelledError);
}

TEST_F(HubDownloadTest, TheTokenGoesOnlyToTheHub) {
    ScopedEnvironment token("HF_TOKEN", "hf_secret");
    hub.redirectedFile = "model.safetensors";
    hub.start();
    testing::LogCapture log;
    downloader::downloadFiles("owner/name", target.path(), {"model.safetensors"}, false, kNoWait, {}, context());
    EXPECT_EQ(testsupport::readFile(target / "model.safetensors"), hub.files.at("model.safetensors"));
    for (const std::string& header : hub.authorizations()) EXPECT_EQ(header, "Bearer hf_secret");
    EXPECT_EQ(hub.cdnAuthorizations(), std::vector<std::string>{""});
    for (const std::string& message : log.messages()) EXPECT_EQ(message.find("hf_secret"), std::string::npos);
}

TEST_F(HubDownloadTest, AnEmptyFileListReportsDoneAtOnce) {
    std::vector<double> fractions;
    downloader::downloadFiles("owner/name", target.path(), {}, false, std::nullopt,
                              [&](double fraction) { fractions.push_back(fraction); }, context());
    EXPECT_EQ(fractions, std::vector<double>{1.0});
}

TEST(HuggingFaceDownloaderTest, StallTimeoutFromTheEnvironment) {
    struct Case { std::optional<std::string> value; std::int64_t seconds; };
    for (const Case& c : std::vector<Case>{{std::nullopt, 300}, {"0", 300}, {"-5", 300}, {"abc", 300},
                                           {" 60", 300}, {"", 300}, {"2", 2}, {"+90", 90}}) {
        ScopedEnvironment environment("HF_DOWNLOAD_STALL_TIMEOUT", c.value);
        EXPECT_EQ(downloader::downloadStallTimeoutSeconds(), c.seconds) << c.value.value_or("unset");
    }
}

TEST(HuggingFaceDownloaderTest, CacheKeysAndRemoteNames) {
    struct KeyCase { std::string id; std::string key; };
    for (const KeyCase& c : std::vector<KeyCase>{{"", "model"}, {"._", "model"}, {"../x", "x"}, {"a b/c", "a_b_c"},
                                                 {"owner/name", "owner_name"}, {"Ünï/x", "n__x"}}) {
        EXPECT_EQ(downloader::sanitizedCacheKey(c.id), c.key) << c.id;
    }
    EXPECT_EQ(downloader::validatedRemoteFileName("model.safetensors"), "model.safetensors");
    for (std::string name : {"a/b", ".hidden", "a..b", "", "a b"}) {
        EXPECT_THROW(downloader::validatedRemoteFileName(name), DownloadError) << name;
    }
    EXPECT_EQ(downloader::validatedLocalPath("/cache/m", "sub/x"), fs::path("/cache/m/sub/x"));
    EXPECT_THROW(downloader::validatedLocalPath("/cache/m", "../x"), DownloadError);
    EXPECT_THROW(downloader::validatedLocalPath("/cache/m", "../m2/x"), DownloadError);
}

TEST(HuggingFaceDownloaderTest, TheCacheRuleAndTheCacheFolder) {
    TempDir base;
    {
        ScopedEnvironment first("QWEN3_CACHE_DIR", "   ");
        ScopedEnvironment second("QWEN3_ASR_CACHE_DIR", base.path().string());
        EXPECT_EQ(downloader::resolveBaseCacheDir("son-vale"), base / "son-vale");
    }
    {
        ScopedEnvironment first("QWEN3_CACHE_DIR", std::nullopt);
        ScopedEnvironment second("QWEN3_ASR_CACHE_DIR", std::nullopt);
        EXPECT_EQ(downloader::resolveBaseCacheDir("son-vale"), platform::xdg::cacheHome() / "son-vale");
    }
    fs::path folder = downloader::getCacheDirectory("owner/name", base.path(), "son-vale");
    EXPECT_EQ(folder, base / "models" / "owner" / "name");
    EXPECT_TRUE(fs::is_directory(folder));

    fs::create_directories(base / "owner_other" / "Encoder.mlpackage");
    EXPECT_EQ(downloader::getCacheDirectory("owner/other", base.path(), "son-vale"), base / "owner_other");
    EXPECT_FALSE(fs::exists(base / "models" / "owner" / "other"));
    EXPECT_ANY_THROW(downloader::getCacheDirectory("../../etc", base.path(), "son-vale"));

    EXPECT_FALSE(downloader::weightsExist(base / "missing"));
    testsupport::writeFile(base / "upper" / "MODEL.SAFETENSORS", "w");
    EXPECT_FALSE(downloader::weightsExist(base / "upper"));
}

}  // namespace
}  // namespace audiocommon
