#include <filesystem>

#include <gtest/gtest.h>

#include "HollowfenCore/Hub/HubApiWrapper.hpp"
#include "HollowfenCore/Hub/HubError.hpp"
#include "Platform/Crypto/Sha256.hpp"
#include "tests/HollowfenCore/Hub/LoopbackHub.hpp"
#include "tests/TestSupport/TempDir.hpp"

namespace hollowfen {
namespace {

namespace fs = std::filesystem;
using testing::LoopbackHub;
using testsupport::readFile;

const HubRepo repo{"owner/repo", HubRepoType::models};

HubApiWrapper wrapperFor(const LoopbackHub& hub, const fs::path& base, std::optional<std::string> token = "secret") {
    return HubApiWrapper(base, token, hub.endpoint(), false, testing::loopbackConnection());
}

HubError::Kind failureKind(const std::function<void()>& call) {
    try {
        call();
    } catch (const HubError& error) {
        return error.kind();
    }
    ADD_FAILURE() << "no HubError was thrown";
    return HubError::Kind::httpStatus;
}

TEST(HollowfenHub, SnapshotLaysOutTheMatchingFiles) {
    LoopbackHub hub;
    hub.addFile("config.json", "{}");
    hub.addFile("Encoder.mlmodelc/model.mil", "program");
    hub.addFile("Encoder.mlmodelc/weights/weight.bin", std::string(5000, 'w'));
    hub.addFile("README.md", "readme");
    testsupport::TempDir base;
    HubApiWrapper wrapper = wrapperFor(hub, base.path());

    std::vector<double> fractions;
    fs::path folder = wrapper.snapshot(repo, "main", {"*.json", "Encoder.mlmodelc/*"},
                                       [&](const HubProgress& progress) { fractions.push_back(progress.fractionCompleted); });

    EXPECT_EQ(folder, base / "models/owner/repo");
    EXPECT_EQ(readFile(folder / "config.json"), "{}");
    EXPECT_EQ(readFile(folder / "Encoder.mlmodelc/model.mil"), "program");
    EXPECT_EQ(readFile(folder / "Encoder.mlmodelc/weights/weight.bin").size(), 5000u);
    EXPECT_FALSE(fs::exists(folder / "README.md"));
    EXPECT_TRUE(fs::exists(folder / ".cache/huggingface/download/config.json.metadata"));
    ASSERT_FALSE(fractions.empty());
    EXPECT_DOUBLE_EQ(fractions.back(), 1.0);
}

TEST(HollowfenHub, ListingByGlobs) {
    LoopbackHub hub;
    for (const char* name : {"config.json", "sub/x.json", "README.md"}) hub.addFile(name, "x");
    testsupport::TempDir base;
    HubApiWrapper wrapper = wrapperFor(hub, base.path());
    EXPECT_EQ(wrapper.getFilenames(repo, "main", {}),
              (std::vector<std::string>{"config.json", "sub/x.json", "README.md"}));
    EXPECT_EQ(wrapper.getFilenames(repo, "main", {"*.json", "config.*"}),
              (std::vector<std::string>{"config.json", "sub/x.json"}));
    EXPECT_TRUE(wrapper.getFilenames(repo, "main", {"*.safetensors"}).empty());
}

TEST(HollowfenHub, LocalRepoLocationTouchesNothing) {
    testsupport::TempDir base;
    HubApiWrapper wrapper(base / "b");
    EXPECT_EQ(wrapper.localRepoLocation({"o/n", HubRepoType::datasets}), base / "b/datasets/o/n");
    EXPECT_FALSE(fs::exists(base / "b"));
}

TEST(HollowfenHub, RepoCodesAsIdAndType) {
    nlohmann::json json = HubRepo{"o/n", HubRepoType::spaces};
    EXPECT_EQ(json, (nlohmann::json{{"id", "o/n"}, {"type", "spaces"}}));
    EXPECT_EQ(nlohmann::json::parse(R"({"id":"o/n","type":"datasets"})").get<HubRepo>().type, HubRepoType::datasets);
    EXPECT_THROW(nlohmann::json::parse(R"({"id":"o/n","type":"model"})").get<HubRepo>(), nlohmann::json::exception);
    EXPECT_EQ(hubRepoType("model"), std::nullopt);
}

TEST(HollowfenHub, UnsafeListedPathsAreRefusedBeforeAnythingIsWritten) {
    for (const char* unsafe : {"../x", "a/../../x", "/etc/passwd", "dir\\..\\x", "a//b", ".cache/huggingface/download/x.metadata"}) {
        LoopbackHub hub;
        hub.addFile("config.json", "{}");
        hub.list(unsafe);
        testsupport::TempDir base;
        HubApiWrapper wrapper = wrapperFor(hub, base / "hub");
        EXPECT_EQ(failureKind([&] { wrapper.snapshot(repo, "main", {}); }), HubError::Kind::unsafePath) << unsafe;
        EXPECT_FALSE(fs::exists(base / "hub")) << unsafe;
        EXPECT_FALSE(fs::exists(base.path().parent_path() / "x")) << unsafe;
    }
}

TEST(HollowfenHub, UnsafeRepositoryIdsAreRefusedBeforeAnyRequest) {
    LoopbackHub hub;
    testsupport::TempDir base;
    HubApiWrapper wrapper = wrapperFor(hub, base / "hub");
    for (const char* unsafe : {"../x", "owner/..", "/abs/repo", "owner\\repo", "a/b/c", "", "owner/re po"}) {
        HubRepo bad{unsafe, HubRepoType::models};
        EXPECT_EQ(failureKind([&] { wrapper.snapshot(bad, "main", {}); }), HubError::Kind::unsafePath) << unsafe;
        EXPECT_EQ(failureKind([&] { wrapper.localRepoLocation(bad); }), HubError::Kind::unsafePath) << unsafe;
    }
    EXPECT_EQ(hub.requestCount(), 0u);
    EXPECT_FALSE(fs::exists(base / "hub"));
}

TEST(HollowfenHub, TokenReachesTheHubAndNoOtherHost) {
    LoopbackHub cdn;
    cdn.addFile("weights.bin", "weights");
    LoopbackHub hub;
    hub.addFile("config.json", "{}");
    hub.redirect("weights.bin", cdn.endpoint() + "/owner/repo/resolve/main/weights.bin");
    testsupport::TempDir base;
    fs::path folder = wrapperFor(hub, base.path()).snapshot(repo, "main", {});

    EXPECT_EQ(readFile(folder / "weights.bin"), "weights");
    for (const auto& header : hub.authorizations()) EXPECT_EQ(header, "Bearer secret");
    ASSERT_EQ(cdn.authorizations().size(), 1u);
    EXPECT_EQ(cdn.authorizations()[0], "");
}

TEST(HollowfenHub, PlainHttpIsRefusedWithoutTheTestPolicy) {
    LoopbackHub hub;
    hub.addFile("config.json", "{}");
    testsupport::TempDir base;
    HubApiWrapper standard(base.path(), "secret", hub.endpoint());
    EXPECT_EQ(failureKind([&] { standard.getFilenames(repo, "main", {}); }), HubError::Kind::insecureEndpoint);
    EXPECT_EQ(hub.requestCount(), 0u);
}

TEST(HollowfenHub, RedirectToAnAddressOutsideThePolicyIsNotFollowed) {
    LoopbackHub hub;
    hub.redirect("weights.bin", "http://example.invalid/weights.bin");
    testsupport::TempDir base;
    HubApiWrapper wrapper = wrapperFor(hub, base.path());
    EXPECT_EQ(failureKind([&] { wrapper.snapshot(repo, "main", {}); }), HubError::Kind::insecureEndpoint);
    EXPECT_FALSE(fs::exists(base / "models/owner/repo/weights.bin"));
}

TEST(HollowfenHub, MissingFileFailsAndLeavesNoPartialFile) {
    LoopbackHub hub;
    hub.list("gone.bin");
    testsupport::TempDir base;
    HubApiWrapper wrapper = wrapperFor(hub, base.path());
    EXPECT_EQ(failureKind([&] { wrapper.snapshot(repo, "main", {}); }), HubError::Kind::fileNotFound);
    EXPECT_FALSE(fs::exists(base / "models/owner/repo/gone.bin"));
    EXPECT_FALSE(fs::exists(base / "models/owner/repo/.cache/huggingface/download/gone.bin.incomplete"));
}

TEST(HollowfenHub, OfflineSnapshotChecksTheRecordedFiles) {
    testsupport::TempDir base;
    std::string endpoint;
    {
        LoopbackHub hub;
        hub.addFile("model/weight.bin", "weights");
        endpoint = hub.endpoint();
        wrapperFor(hub, base.path()).snapshot(repo, "main", {});
    }
    // The hub is gone: the client falls back to the local copy by itself.
    HubApiWrapper wrapper(base.path(), "secret", endpoint, false, testing::loopbackConnection());
    EXPECT_EQ(wrapper.snapshot(repo, "main", {"model/*"}), base / "models/owner/repo");
    testsupport::writeFile(base / "models/owner/repo/model/weight.bin", "damaged");
    EXPECT_EQ(failureKind([&] { wrapper.snapshot(repo, "main", {"model/*"}); }), HubError::Kind::offline);
}

}  // namespace
}  // namespace hollowfen
