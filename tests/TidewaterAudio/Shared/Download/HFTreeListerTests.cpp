#include "TidewaterAudio/Shared/Download/HFTreeLister.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "TidewaterAudio/Shared/Download/DownloadError.hpp"
#include "tests/TestSupport/TempDir.hpp"
#include "tests/TidewaterAudio/Shared/Download/FakeHub.hpp"
#include "tests/TidewaterAudio/Shared/Download/HubTestSupport.hpp"

namespace {

using namespace tidewater;
using testing::ElementsAre;

const std::string repoId = "TidewaterInference/tree-coreml";

class HFTreeListerTest : public testing::Test {
protected:
    HFTreeListerTest() {
        for (const char* file : {"a.json", "b.txt", "model.mlmodelc/coremldata.bin", "model.mlmodelc/weights/weight.bin",
                                 "skipped/big.bin", "z.md"}) {
            testsupport::writeFile(root / file, file);
        }
    }

    std::vector<RemoteFile> list(hubtests::FakeHub& hub, const std::string& folder = "") {
        hubtests::HubEnvironment environment(hub.baseURL());
        return HFTreeLister::listTree(
            repoId, folder, [](const std::string& path, bool) { return path != "skipped"; },
            HFTreeLister::fetch(*hub.session(std::make_shared<hubtests::RecordingClock>())));
    }

    testsupport::TempDir root;
};

TEST_F(HFTreeListerTest, FollowsPagesAndDescendsIntoIncludedFolders) {
    hubtests::FakeHub hub(repoId, root.path(), 2);
    EXPECT_THAT(list(hub), ElementsAre(RemoteFile{"a.json", 6}, RemoteFile{"b.txt", 5},
                                       RemoteFile{"model.mlmodelc/coremldata.bin", 29},
                                       RemoteFile{"model.mlmodelc/weights/weight.bin", 33}, RemoteFile{"z.md", 4}));
    std::vector<std::string> paths;
    for (const auto& request : hub.requests()) paths.push_back(request.path);
    EXPECT_EQ(std::count(paths.begin(), paths.end(), "/api/models/" + repoId + "/tree/main"), 3);
    EXPECT_EQ(std::count(paths.begin(), paths.end(), "/api/models/" + repoId + "/tree/main/skipped"), 0);
}

TEST_F(HFTreeListerTest, ARepeatedCursorEndsTheListingWithWhatWasFound) {
    hubtests::FakeHub hub(repoId, root.path());
    hub.overrideListing([&hub](const httplib::Request& request, httplib::Response& response) {
        response.set_header("Link", "<" + hub.server().url(request.path) + "?cursor=same>; rel=\"next\"");
        response.set_content(R"([{"type": "file", "path": "only.bin"}])", "application/json");
        return true;
    });
    EXPECT_THAT(list(hub), ElementsAre(RemoteFile{"only.bin", -1}, RemoteFile{"only.bin", -1}));
    EXPECT_EQ(hub.requests().size(), 2u);
}

TEST_F(HFTreeListerTest, RateLimitsAndHTMLPagesFail) {
    hubtests::FakeHub hub(repoId, root.path());
    hub.overrideListing([](const httplib::Request&, httplib::Response& response) {
        response.status = 429;
        return true;
    });
    try {
        list(hub, "model.mlmodelc");
        FAIL();
    } catch (const DownloadError& error) {
        EXPECT_STREQ(error.what(),
                     "Hugging Face rate limit encountered: Rate limited while listing files in model.mlmodelc (HTTP 429)");
    }
    hub.overrideListing([](const httplib::Request&, httplib::Response& response) {
        response.set_content(" <!DOCTYPE html><html>busy</html>", "application/json");
        return true;
    });
    try {
        list(hub);
        FAIL();
    } catch (const DownloadError& error) {
        EXPECT_EQ(error.kind(), DownloadError::Kind::htmlErrorResponse);
        EXPECT_EQ(error.detail(), "<!DOCTYPE html><html>busy</html>");
    }
}

TEST_F(HFTreeListerTest, OfflineModeMakesNoRequest) {
    hubtests::FakeHub hub(repoId, root.path());
    HFClient::setOfflineMode(true);
    try {
        list(hub);
        FAIL();
    } catch (const DownloadError& error) {
        EXPECT_EQ(error.kind(), DownloadError::Kind::networkDisabled);
        EXPECT_STREQ(error.what(), ("TidewaterAudio offline mode: listTree(/api/models/" + repoId +
                                    "/tree/main) blocked").c_str());
    }
    HFClient::setOfflineMode(false);
    EXPECT_TRUE(hub.requests().empty());
}

}  // namespace
