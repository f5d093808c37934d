#include "TidewaterAudio/Diarizer/Offline/Core/OfflineDiarizerModels.hpp"

#include <algorithm>
#include <cstring>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "TidewaterAudio/Diarizer/Offline/Core/OfflineDiarizationError.hpp"
#include "TidewaterAudio/Diarizer/Offline/Core/OfflineDiarizerManager.hpp"
#include "TidewaterAudio/Repo.hpp"
#include "tests/TestSupport/TempDir.hpp"
#include "tests/TidewaterAudio/Diarizer/Offline/OfflineTestSupport.hpp"
#include "tests/TidewaterAudio/Shared/Download/FakeHub.hpp"
#include "tests/TidewaterAudio/Shared/Download/HubTestSupport.hpp"
#include "tests/TidewaterAudio/Shared/ToolkitLogRecorder.hpp"

namespace {

namespace fs = std::filesystem;
using testing::Contains;
using testing::HasSubstr;
using tidewater::OfflineDiarizationError;
using tidewater::OfflineDiarizerManager;
using tidewater::OfflineDiarizerModels;
using platform::coreml::MLComputeUnits;

std::string base64(const std::string& bytes) {
    static const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        std::uint32_t block = 0;
        const std::size_t n = std::min<std::size_t>(3, bytes.size() - i);
        for (std::size_t k = 0; k < n; ++k) block |= std::uint32_t(static_cast<unsigned char>(bytes[i + k])) << (16 - 8 * k);
        for (std::size_t k = 0; k < 4; ++k) text += k <= n ? alphabet[(block >> (18 - 6 * k)) & 63] : '=';
    }
    return text;
}

std::string floats(std::initializer_list<float> values) {
    std::string bytes(values.size() * 4, '\0');
    std::memcpy(bytes.data(), std::data(values), bytes.size());
    return bytes;
}

void writePsi(const fs::path& file, const std::string& data) {
    testsupport::writeFile(file, R"({"tensors": {"psi": {"data_base64": ")" + data + R"("}}})");
}

std::string failureOf(const fs::path& folder) {
    try {
        OfflineDiarizerModels::loadPLDAPsi(folder);
    } catch (const OfflineDiarizationError& error) {
        return error.what();
    }
    return "";
}

TEST(OfflineDiarizerModelsTest, PsiIsReadFromTheFirstCandidateFile) {
    const testsupport::TempDir folder;
    writePsi(folder / "speaker-diarization/plda-parameters.json", base64(floats({4, 5})));
    EXPECT_EQ(OfflineDiarizerModels::loadPLDAPsi(folder.path()), (std::vector<double>{4, 5}));
    // Line breaks are not Base64 and are skipped; a trailing partial value is dropped.
    std::string text = base64(floats({1.5f, -2}) + "x");
    text.insert(4, "\\n");
    writePsi(folder / "plda-parameters.json", text);
    EXPECT_EQ(OfflineDiarizerModels::loadPLDAPsi(folder.path()), (std::vector<double>{1.5, -2}));
}

TEST(OfflineDiarizerModelsTest, PsiFailuresSayWhatIsWrong) {
    const testsupport::TempDir folder;
    EXPECT_EQ(failureOf(folder.path()), "Processing failed: PLDA parameters file not found in " + folder.path().string());
    testsupport::writeFile(folder / "plda-parameters.json", R"({"tensors": {"psi": {"shape": [128]}}})");
    EXPECT_EQ(failureOf(folder.path()), "Processing failed: Failed to decode PLDA psi parameters");
    testsupport::writeFile(folder / "plda-parameters.json", R"([1, 2])");
    EXPECT_EQ(failureOf(folder.path()), "Processing failed: Failed to decode PLDA psi parameters");
    writePsi(folder / "plda-parameters.json", base64("abc"));
    EXPECT_EQ(failureOf(folder.path()), "Processing failed: PLDA psi tensor is empty");
}

// A loopback hub serving the model set, and a cache folder to fill.
class OfflineModelHubTest : public testing::Test {
protected:
    OfflineModelHubTest() { offlinetests::copyModelSet(served / "files"); }

    fs::path repositoryFolder() const { return OfflineDiarizerModels::repositoryFolder(cache.path()); }
    void breakProgram(const fs::path& bundle) { testsupport::writeFile(bundle / "model.mil", "program(1.3) {"); }

    void prepare(OfflineDiarizerManager& manager, bool force = false) {
        platform::coreml::MLModelConfiguration configuration;
        configuration.computeUnits = MLComputeUnits::cpuOnly;
        manager.prepareModels(cache.path(), configuration, force, session.get());
    }
    std::size_t count(const std::string& text) const {
        const auto messages = log.messages("OfflineDiarizer");
        return std::size_t(std::count_if(messages.begin(), messages.end(),
                                         [&](const std::string& m) { return m.find(text) != std::string::npos; }));
    }

    testsupport::TempDir served;
    testsupport::TempDir cache;
    hubtests::FakeHub hub{tidewater::Repo(tidewater::Repo::diarizer).remotePath(), served / "files"};
    hubtests::HubEnvironment environment{hub.baseURL()};
    std::shared_ptr<tidewater::HubSession> session = hub.session(std::make_shared<hubtests::RecordingClock>());
    toolkittests::ToolkitLogRecorder log;
};

TEST_F(OfflineModelHubTest, AFreshCacheIsFetchedLoadedAndWarmed) {
    OfflineDiarizerManager manager;
    prepare(manager);
    EXPECT_TRUE(manager.isPrepared());
    EXPECT_TRUE(fs::exists(repositoryFolder() / "plda-parameters.json"));
    EXPECT_THAT(log.messages("OfflineDiarizerModels"),
                Contains(testing::MatchesRegex("Offline diarization models ready \\(compile: [0-9.]+s, computeUnits: "
                                               "segmentation/embedding/plda=\\.cpuOnly, fbank=\\.cpuOnly\\)")));
    EXPECT_THAT(log.messages("OfflineDiarizer"), Contains("Offline diarizer models loaded from " + cache.path().string()));
    EXPECT_THAT(log.messages("OfflineDiarizer"), Contains(HasSubstr("Segmentation model prewarmed in ")));
    EXPECT_THAT(log.messages("OfflineDiarizer"), Contains(HasSubstr("Embedding stack prewarmed in ")));
    const std::size_t requests = hub.requests().size();
    prepare(manager);
    EXPECT_EQ(hub.requests().size(), requests) << "prepared models are kept";
    EXPECT_THAT(log.messages("OfflineDiarizer"), Contains("Offline diarizer models already prepared; skipping load"));
}

TEST_F(OfflineModelHubTest, ADamagedCacheIsPurgedOnceAndFetchedAgain) {
    offlinetests::copyModelSet(repositoryFolder());
    breakProgram(repositoryFolder() / "Embedding.mlmodelc");
    OfflineDiarizerManager manager;
    prepare(manager);
    EXPECT_TRUE(manager.isPrepared());
    EXPECT_FALSE(hub.fileRequests().empty());
    EXPECT_EQ(count("Initial offline diarizer model load failed: "), 1u);
    EXPECT_EQ(count("Attempting fallback download and compilation"), 1u);
    EXPECT_EQ(count("Fallback download + compile completed in "), 1u);
    EXPECT_NE(hubtests::contentsOf(repositoryFolder() / "Embedding.mlmodelc/model.mil"), "program(1.3) {");
}

TEST_F(OfflineModelHubTest, ABrokenDownloadIsRetriedOnlyOnce) {
    breakProgram(served / "files/FBank.mlmodelc");
    offlinetests::copyModelSet(repositoryFolder());
    breakProgram(repositoryFolder() / "FBank.mlmodelc");
    OfflineDiarizerManager manager;
    EXPECT_THROW(prepare(manager), std::exception);
    EXPECT_FALSE(manager.isPrepared());
    EXPECT_EQ(count("Attempting fallback download and compilation"), 1u);
    EXPECT_EQ(count("Fallback offline diarizer model load failed: "), 1u);
    // One download after the single purge: each file fetched once.
    const auto files = hub.fileRequests();
    EXPECT_EQ(std::count_if(files.begin(), files.end(),
                            [](const auto& r) { return r.path.find("FBank.mlmodelc/model.mil") != std::string::npos; }),
              1);
}

TEST_F(OfflineModelHubTest, OfflineModeKeepsTheCache) {
    offlinetests::copyModelSet(repositoryFolder());
    breakProgram(repositoryFolder() / "Segmentation.mlmodelc");
    tidewater::HFClient::setOfflineMode(true);
    OfflineDiarizerManager manager;
    EXPECT_THROW(prepare(manager), std::exception);
    EXPECT_EQ(count("Attempting fallback download and compilation"), 0u);
    EXPECT_TRUE(fs::exists(repositoryFolder() / "Segmentation.mlmodelc"));
    EXPECT_TRUE(hub.requests().empty());
}

TEST_F(OfflineModelHubTest, AForcedReloadPurgesAndFetchesAgain) {
    offlinetests::copyModelSet(repositoryFolder());
    OfflineDiarizerManager manager;
    prepare(manager);
    EXPECT_TRUE(hub.requests().empty()) << "a complete cache needs no download";
    testsupport::writeFile(repositoryFolder() / "stale.txt", "left over");
    prepare(manager, true);
    EXPECT_FALSE(fs::exists(repositoryFolder() / "stale.txt"));
    EXPECT_FALSE(hub.fileRequests().empty());
    EXPECT_TRUE(manager.isPrepared());
}

}  // namespace
