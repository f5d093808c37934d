#include "QuillaryCore/Tools/BinaryManager.hpp"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "Platform/Crypto/Sha256.hpp"
#include "QuillaryCore/Tools/HardenedArguments.hpp"
#include "tests/QuillaryCore/Security/LoopbackPolicy.hpp"
#include "tests/TestSupport/LoopbackServer.hpp"
#include "tests/TestSupport/TempDir.hpp"

using namespace quillary;
using testsupport::TempDir;

namespace {

// A fake tool that answers only the argument list it expects.
void fakeTool(const std::filesystem::path& path, const std::string& expectedArgs, const std::string& output) {
    testsupport::writeFile(path, "#!/bin/sh\nif [ \"$*\" != \"" + expectedArgs + "\" ]; then echo \"bad args: $*\" >&2; exit 2; fi\nprintf '" +
                                     output + "'\n");
    ::chmod(path.c_str(), 0755);
}

std::string elfHeader(unsigned machine) {
    std::string header(64, '\0');
    header[0] = 0x7F;
    header[1] = 'E';
    header[2] = 'L';
    header[3] = 'F';
    header[4] = 2;  // 64-bit
    header[5] = 1;  // little-endian
    header[18] = static_cast<char>(machine & 0xFF);
    header[19] = static_cast<char>(machine >> 8);
    return header;
}

class BinaryManagerTest : public ::testing::Test {
protected:
    BinaryManager manager(ToolPins pins = {}, std::vector<std::filesystem::path> systemDirs = {},
                          std::int64_t maxDownloadBytes = BinaryManagerOptions().maxDownloadBytes) {
        BinaryManagerOptions options;
        options.maxDownloadBytes = maxDownloadBytes;
        options.pins = std::move(pins);
        options.resourceDir = resources.path();
        options.systemDirs = std::move(systemDirs);
        options.session = testsupport::loopbackSession();
        return BinaryManager(bin.path(), Subprocess(), std::move(options));
    }

    TempDir bin;
    TempDir resources;
    TempDir system;
};

}  // namespace

TEST_F(BinaryManagerTest, BundledYtDlpForThisMachineWinsOverTheManagedCopy) {
    fakeTool(bin / "yt-dlp", "--version", "managed");
    auto bundled = resources / "tools/yt-dlp/yt-dlp";
    fakeTool(bundled, "--version", "bundled");
    EXPECT_EQ(manager().resolvedPath(ManagedTool::ytDlp), bundled);

    const unsigned otherMachine = machineArchitectureKey() == "arm64" ? 62 : 183;
    testsupport::writeFile(bundled, elfHeader(otherMachine));
    EXPECT_FALSE(BinaryManager::matchesCurrentArch(bundled));
    EXPECT_EQ(manager().resolvedPath(ManagedTool::ytDlp), bin / "yt-dlp");
}

TEST_F(BinaryManagerTest, SystemFoldersAreSearchedInOrderAndNeedExecutables) {
    auto first = system / "a";
    auto second = system / "b";
    auto third = system / "c";
    fakeTool(second / "ffmpeg", "-version", "x");
    fakeTool(third / "ffmpeg", "-version", "x");
    testsupport::writeFile(first / "ffmpeg", "not executable");
    EXPECT_EQ(manager({}, {first, second, third}).resolvedPath(ManagedTool::ffmpeg), second / "ffmpeg");
    EXPECT_EQ(manager().requiredToolsMissing(),
              (std::vector<ManagedTool>{ManagedTool::ytDlp, ManagedTool::ffmpeg, ManagedTool::ffprobe}));
}

TEST_F(BinaryManagerTest, DebianFfmpegAndFfprobeAreFoundWithTheirVersions) {
    BinaryManager debian = manager({}, {"/usr/bin"});
    for (ManagedTool tool : {ManagedTool::ffmpeg, ManagedTool::ffprobe}) {
        ASSERT_EQ(debian.resolvedPath(tool), std::filesystem::path("/usr/bin") / rawValue(tool));
        EXPECT_TRUE(BinaryManager::matchesCurrentArch(*debian.resolvedPath(tool)));
        auto version = debian.version(tool);
        ASSERT_TRUE(version) << rawValue(tool);
        EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(version->front()))) << *version;
    }
}

TEST_F(BinaryManagerTest, VersionQueryPassesTheToolsOwnArgument) {
    fakeTool(bin / "yt-dlp", "--version", "\\n   2026.07.04  \\n");
    EXPECT_EQ(manager().version(ManagedTool::ytDlp), "2026.07.04");
    EXPECT_EQ(manager().usableYtDlp(), bin / "yt-dlp");
    EXPECT_FALSE(manager().version(ManagedTool::reelpull));
}

TEST_F(BinaryManagerTest, AYtDlpTooOldForTheHardenedArgumentsSaysSo) {
    fakeTool(bin / "yt-dlp", "--version", "2023.03.04");
    try {
        manager().usableYtDlp();
        FAIL() << "an old yt-dlp was accepted";
    } catch (const BinaryManagerError& error) {
        EXPECT_EQ(error.kind(), BinaryManagerError::Kind::tooOld);
        EXPECT_NE(std::string(error.what()).find("2023.03.04"), std::string::npos);
        EXPECT_NE(std::string(error.what()).find(YtDlp::minimumVersionForHardenedArgs), std::string::npos);
    }
}

TEST(BinaryManagerParsing, VersionTexts) {
    EXPECT_EQ(BinaryManager::parseVersion("\n  2026.07.04 \n", ManagedTool::ytDlp), "2026.07.04");
    EXPECT_EQ(BinaryManager::parseVersion("ffprobe version\nffprobe version 6.1.1-static https://x\n", ManagedTool::ffprobe),
              "6.1.1-static");
    EXPECT_EQ(BinaryManager::parseVersion("ffmpeg version 6.1.1 Copyright\n", ManagedTool::ffmpeg), "6.1.1");
    EXPECT_FALSE(BinaryManager::parseVersion("no such piece here\n", ManagedTool::ffmpeg));
    EXPECT_FALSE(BinaryManager::parseVersion(" \n\t\n", ManagedTool::reelpull));
}

TEST_F(BinaryManagerTest, WhatCannotBeInstalledSaysWhy) {
    try {
        manager(ToolPins::shipped()).install(ManagedTool::reelpull);
        FAIL();
    } catch (const BinaryManagerError& error) {
        EXPECT_STREQ(error.what(), "reelpull is bundled with Quillary, not downloaded.");
    }
    try {
        manager(ToolPins::shipped()).install(ManagedTool::ytDlp);
        FAIL();
    } catch (const BinaryManagerError& error) {
        EXPECT_EQ(error.kind(), BinaryManagerError::Kind::digestUnknown);
    }
    EXPECT_TRUE(std::filesystem::is_empty(bin.path()));
}

class BinaryManagerInstall : public BinaryManagerTest {
protected:
    void SetUp() override {
        server.server().Get("/yt-dlp_linux", [this](const httplib::Request&, httplib::Response& res) {
            res.set_content(asset, "application/octet-stream");
        });
        server.server().Get("/yt-dlp_chunked", [this](const httplib::Request&, httplib::Response& res) {
            res.set_chunked_content_provider("application/octet-stream", [this](size_t, httplib::DataSink& sink) {
                sink.write(asset.data(), asset.size());
                sink.done();
                return true;
            });
        });
        server.server().Get("/empty", [](const httplib::Request&, httplib::Response& res) { res.set_content("", "text/plain"); });
        server.start();
    }
    ToolPins pinned(const std::string& path, const std::string& digest) {
        ToolPins pins;
        pins.pin(ManagedTool::ytDlp, "any", {"2026.07.04", server.url(path), digest});
        return pins;
    }

    const std::string asset = "#!/bin/sh\necho 2026.07.04\n";
    testsupport::LoopbackServer server;
};

TEST_F(BinaryManagerInstall, WrongDigestIsRejectedAndLeavesNothingBehind) {
    testsupport::writeFile(bin / "yt-dlp", "previous copy");
    std::string wrong(64, 'a');
    try {
        manager(pinned("/yt-dlp_linux", wrong)).install(ManagedTool::ytDlp);
        FAIL() << "a download with the wrong digest was installed";
    } catch (const BinaryManagerError& error) {
        EXPECT_EQ(error.kind(), BinaryManagerError::Kind::checksumMismatch);
        EXPECT_EQ(std::string(error.what()),
                  "Checksum mismatch for yt-dlp: expected " + wrong + ", got " + platform::crypto::sha256Hex(asset));
    }
    EXPECT_FALSE(std::filesystem::exists(bin / "yt-dlp.part"));
    EXPECT_EQ(testsupport::readFile(bin / "yt-dlp"), "previous copy");
}

TEST_F(BinaryManagerInstall, MatchingDigestInstallsAnExecutable) {
    std::int64_t lastReceived = 0;
    std::string upper = platform::crypto::sha256Hex(asset);
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    manager(pinned("/yt-dlp_linux", upper)).install(ManagedTool::ytDlp, [&](std::int64_t received, std::int64_t) {
        lastReceived = received;
    });
    EXPECT_EQ(testsupport::readFile(bin / "yt-dlp"), asset);
    EXPECT_EQ(std::filesystem::status(bin / "yt-dlp").permissions() & std::filesystem::perms::all,
              static_cast<std::filesystem::perms>(0755));
    EXPECT_FALSE(std::filesystem::exists(bin / "yt-dlp.part"));
    EXPECT_EQ(lastReceived, static_cast<std::int64_t>(asset.size()));
}

TEST_F(BinaryManagerInstall, EmptyDownloadFails) {
    try {
        manager(pinned("/empty", std::string(64, '0'))).install(ManagedTool::ytDlp);
        FAIL();
    } catch (const BinaryManagerError& error) {
        EXPECT_STREQ(error.what(), "Download failed — Downloaded file is empty (0 bytes)");
    }
    EXPECT_FALSE(std::filesystem::exists(bin / "yt-dlp.part"));
}

// Even a body whose digest matches is refused once it passes the cap, with
// or without an announced length.
TEST_F(BinaryManagerInstall, DownloadAboveTheSizeCapIsRefused) {
    const auto cap = static_cast<std::int64_t>(asset.size()) - 1;
    for (const char* path : {"/yt-dlp_linux", "/yt-dlp_chunked"}) {
        testsupport::writeFile(bin / "yt-dlp", "previous copy");
        try {
            manager(pinned(path, platform::crypto::sha256Hex(asset)), {}, cap).install(ManagedTool::ytDlp);
            ADD_FAILURE() << path << ": a download above the cap was installed";
        } catch (const BinaryManagerError& error) {
            EXPECT_EQ(error.kind(), BinaryManagerError::Kind::downloadFailed) << path;
            EXPECT_EQ(std::string(error.what()),
                      "Download failed — The file is larger than " + std::to_string(cap) + " bytes")
                << path;
        }
        EXPECT_FALSE(std::filesystem::exists(bin / "yt-dlp.part")) << path;
        EXPECT_EQ(testsupport::readFile(bin / "yt-dlp"), "previous copy") << path;
    }
    manager(pinned("/yt-dlp_chunked", platform::crypto::sha256Hex(asset)), {}, cap + 1).install(ManagedTool::ytDlp);
    EXPECT_EQ(testsupport::readFile(bin / "yt-dlp"), asset);
}
