#include "TidewaterAudio/Shared/AssetDownloader.hpp"

#include <gtest/gtest.h>

#include "tests/TestSupport/TempDir.hpp"
#include "tests/TidewaterAudio/Shared/Download/FakeHub.hpp"

namespace {

namespace fs = std::filesystem;
using namespace tidewater;

class AssetDownloaderTest : public testing::Test {
protected:
    AssetDownloaderTest() {
        testsupport::writeFile(hubRoot / "lexicon.txt", "a b c");
    }

    AssetDownloader::Descriptor descriptor(const std::string& file, bool skip, AssetDownloader::TransferMode mode) {
        return {"the lexicon", hub.baseURL() + "/" + repo + "/resolve/main/" + file, target / "nested/lexicon.txt", skip,
                std::move(mode)};
    }

    const std::string repo = "TidewaterInference/assets";
    testsupport::TempDir hubRoot;
    testsupport::TempDir target;
    hubtests::FakeHub hub{repo, hubRoot.path()};
    std::shared_ptr<HubSession> session = hub.session(std::make_shared<hubtests::RecordingClock>());
    AppLogger logger{"AssetTest"};
};

TEST_F(AssetDownloaderTest, WritesOrMovesTheBodyIntoAFolderItCreates) {
    for (auto mode : {AssetDownloader::TransferMode::data(AssetDownloader::defaultDataWriter),
                      AssetDownloader::TransferMode::file(AssetDownloader::defaultFileMover)}) {
        fs::remove_all(target / "nested");
        const auto written = AssetDownloader::ensure(descriptor("lexicon.txt", false, mode), *session, logger);
        EXPECT_EQ(hubtests::contentsOf(written), "a b c");
        EXPECT_EQ(fs::directory_iterator(target / "nested")->path().filename(), "lexicon.txt");
    }
    EXPECT_EQ(hub.fileRequests().size(), 2u);
}

TEST_F(AssetDownloaderTest, AnExistingFileIsKeptOnlyWhenAsked) {
    testsupport::writeFile(target / "nested/lexicon.txt", "old");
    const auto mode = AssetDownloader::TransferMode::data(AssetDownloader::defaultDataWriter);
    AssetDownloader::ensure(descriptor("lexicon.txt", true, mode), *session, logger);
    EXPECT_EQ(hubtests::contentsOf(target / "nested/lexicon.txt"), "old");
    EXPECT_TRUE(hub.fileRequests().empty());
    AssetDownloader::ensure(descriptor("lexicon.txt", false, mode), *session, logger);
    EXPECT_EQ(hubtests::contentsOf(target / "nested/lexicon.txt"), "a b c");
}

TEST_F(AssetDownloaderTest, AFailedStatusWritesNothing) {
    try {
        AssetDownloader::ensure(descriptor("missing.txt", false,
                                           AssetDownloader::TransferMode::file(AssetDownloader::defaultFileMover)),
                                *session, logger);
        FAIL();
    } catch (const AssetDownloader::Error& error) {
        EXPECT_STREQ(error.what(), "Unexpected response (status 404) while downloading the lexicon");
    }
    EXPECT_TRUE(fs::is_empty(target / "nested"));
    EXPECT_THROW(AssetDownloader::fetchData(hub.baseURL() + "/x", "x", *session, logger), AssetDownloader::Error);
}

}  // namespace
