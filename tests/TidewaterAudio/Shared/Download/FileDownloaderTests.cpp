#include "TidewaterAudio/Shared/Download/FileDownloader.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "TidewaterAudio/Shared/Download/DownloadError.hpp"
#include "tests/TestSupport/TempDir.hpp"
#include "tests/TidewaterAudio/Shared/Download/FakeHub.hpp"
#include "tests/TidewaterAudio/Shared/Download/HubTestSupport.hpp"

namespace {

using namespace tidewater;
using hubtests::FakeHub;
using testing::HasSubstr;

const std::string repoId = "TidewaterInference/test-repo-coreml";

std::string patternedBytes(std::size_t count) {
    std::string bytes(count, '\0');
    for (std::size_t i = 0; i < count; ++i) bytes[i] = static_cast<char>((i * 7 + 3) % 251);
    return bytes;
}

class FileDownloaderTest : public testing::Test {
protected:
    FileDownloaderTest() : hub(repoId, hubRoot.path()), environment(hub.baseURL()) {
        testsupport::writeFile(hubRoot / "weights.bin", content);
    }

    FileDownloader::Outcome ensure() {
        return FileDownloader::ensure({"weights.bin", static_cast<std::int64_t>(content.size())}, repoId, destination,
                                      std::nullopt, session.get(), {});
    }

    DownloadError ensureError() {
        try {
            ensure();
        } catch (const DownloadError& error) {
            return error;
        }
        ADD_FAILURE() << "the download succeeded";
        return DownloadError::invalidResponse();
    }

    void leavePartial(const std::string& bytes, const std::string& validator) {
        testsupport::writeFile(partial, bytes);
        testsupport::writeFile(FileDownloader::validatorFileFor(partial), validator + "\n");
    }

    const std::string content = patternedBytes(5000);
    testsupport::TempDir hubRoot;
    testsupport::TempDir cache;
    FakeHub hub;
    hubtests::HubEnvironment environment;
    std::shared_ptr<hubtests::RecordingClock> clock = std::make_shared<hubtests::RecordingClock>();
    std::shared_ptr<HubSession> session = hub.session(clock);
    const std::filesystem::path destination = cache / "repo/weights.bin";
    const std::filesystem::path partial = FileDownloader::partialFileFor(destination);
};

TEST_F(FileDownloaderTest, ACutTransferResumesWithRangeAndIfRange) {
    hub.overrideFiles([this](const httplib::Request&, httplib::Response& response, int number) {
        if (number != 1) return false;
        response.set_header("ETag", FakeHub::etagOf(content));
        response.set_content_provider(content.size(), "application/octet-stream",
                                      [this](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                          if (offset >= 2000) return false;  // the connection drops here
                                          sink.write(content.data(), 2000);
                                          return true;
                                      });
        return true;
    });
    EXPECT_EQ(ensure(), FileDownloader::Outcome::downloaded);
    EXPECT_EQ(hubtests::contentsOf(destination), content);
    const auto requests = hub.fileRequests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].range, "");
    EXPECT_EQ(requests[1].range, "bytes=2000-");
    EXPECT_EQ(requests[1].ifRange, FakeHub::etagOf(content));
    EXPECT_EQ(clock->sleeps(), std::vector<double>{1.0});
    EXPECT_FALSE(std::filesystem::exists(partial));
    EXPECT_FALSE(std::filesystem::exists(FileDownloader::validatorFileFor(partial)));
}

TEST_F(FileDownloaderTest, AResumeAnsweredWithTheWholeFileStartsOver) {
    leavePartial(std::string(1000, 'x'), "\"an older version\"");
    std::vector<std::pair<std::int64_t, std::int64_t>> progress;
    const auto outcome = FileDownloader::ensure({"weights.bin", 5000}, repoId, destination, std::nullopt, session.get(),
                                                [&](std::int64_t written, std::int64_t total) {
                                                    progress.emplace_back(written, total);
                                                });
    EXPECT_EQ(outcome, FileDownloader::Outcome::downloaded);
    EXPECT_EQ(hubtests::contentsOf(destination), content);
    ASSERT_EQ(hub.fileRequests().size(), 1u);
    EXPECT_EQ(hub.fileRequests()[0].range, "bytes=1000-");
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back(), (std::pair<std::int64_t, std::int64_t>{5000, 5000}));
}

TEST_F(FileDownloaderTest, AResumeContinuesFromThePartialFile) {
    leavePartial(content.substr(0, 1000), FakeHub::etagOf(content));
    std::int64_t firstReport = -1;
    FileDownloader::ensure({"weights.bin", 5000}, repoId, destination, std::nullopt, session.get(),
                           [&](std::int64_t written, std::int64_t total) {
                               if (firstReport < 0) firstReport = written;
                               EXPECT_EQ(total, 5000);
                           });
    EXPECT_EQ(hubtests::contentsOf(destination), content);
    EXPECT_GT(firstReport, 1000);
}

TEST_F(FileDownloaderTest, ARefusedRangeClearsThePartialFileAndStartsOver) {
    leavePartial(content.substr(0, 1000), FakeHub::etagOf(content));
    hub.overrideFiles([](const httplib::Request& request, httplib::Response& response, int) {
        if (request.get_header_value("Range").empty()) return false;
        response.status = 416;
        return true;
    });
    EXPECT_EQ(ensure(), FileDownloader::Outcome::downloaded);
    EXPECT_EQ(hubtests::contentsOf(destination), content);
    const auto requests = hub.fileRequests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].range, "bytes=1000-");
    EXPECT_EQ(requests[1].range, "");
    EXPECT_EQ(clock->sleeps(), std::vector<double>{1.0});
}

TEST_F(FileDownloaderTest, RateLimitsWaitForRetryAfterUpToThirtySeconds) {
    const auto inTwentySeconds = std::chrono::system_clock::to_time_t(clock->start + std::chrono::seconds(20));
    std::tm gmt{};
    ::gmtime_r(&inTwentySeconds, &gmt);
    char date[64];
    std::strftime(date, sizeof date, "%a, %d %b %Y %H:%M:%S GMT", &gmt);
    const struct {
        int status;
        std::string retryAfter;
        double wait;
    } cases[] = {{429, "120", 30.0}, {429, "10", 10.0}, {503, date, 20.0}, {429, "0.5", 1.0}, {429, "soon", 1.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.retryAfter);
        testsupport::TempDir folder;
        auto caseClock = std::make_shared<hubtests::RecordingClock>();
        const auto caseSession = hub.session(caseClock);
        int answered = 0;
        hub.overrideFiles([&c, &answered](const httplib::Request&, httplib::Response& response, int) {
            if (answered++ > 0) return false;
            response.status = c.status;
            response.set_header("Retry-After", c.retryAfter);
            return true;
        });
        const auto target = folder / "weights.bin";
        EXPECT_EQ(FileDownloader::ensure({"weights.bin", 5000}, repoId, target, std::nullopt, caseSession.get(), {}),
                  FileDownloader::Outcome::downloaded);
        EXPECT_EQ(hubtests::contentsOf(target), content);
        EXPECT_EQ(caseClock->sleeps(), std::vector<double>{c.wait});
    }
}

TEST_F(FileDownloaderTest, AnHTMLPageIsRefusedAfterEveryAttempt) {
    const struct {
        std::string contentType;
        std::string body;
    } cases[] = {{"text/html; charset=utf-8", "<p>Too many requests</p>"},
                 {"application/octet-stream", " \n<!DOCTYPE HTML><html><body>limit</body></html>"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        hub.overrideFiles([&c](const httplib::Request&, httplib::Response& response, int) {
            response.set_content(c.body, c.contentType);
            return true;
        });
        const std::size_t before = hub.fileRequests().size();
        const DownloadError error = ensureError();
        EXPECT_EQ(error.kind(), DownloadError::Kind::invalidArtifact);
        EXPECT_THAT(error.what(), HasSubstr("refusing to cache it"));
        EXPECT_EQ(hub.fileRequests().size() - before, 4u);
        EXPECT_FALSE(std::filesystem::exists(destination));
        EXPECT_FALSE(std::filesystem::exists(partial));
    }
}

TEST_F(FileDownloaderTest, AShortBodyIsASizeMismatch) {
    hub.overrideFiles([this](const httplib::Request&, httplib::Response& response, int) {
        response.set_content(content.substr(0, 4999), "application/octet-stream");
        return true;
    });
    EXPECT_THAT(ensureError().what(), HasSubstr("size mismatch (expected 5000 bytes, got 4999)"));
}

TEST_F(FileDownloaderTest, AMissingFileFailsAtOnceAndAServerErrorIsRetried) {
    hub.overrideFiles([](const httplib::Request&, httplib::Response& response, int number) {
        response.status = number == 1 ? 404 : 500;
        return true;
    });
    EXPECT_EQ(ensureError().underlyingHTTPStatus(), 404);
    EXPECT_EQ(hub.fileRequests().size(), 1u);
    EXPECT_EQ(ensureError().underlyingHTTPStatus(), 500);
    EXPECT_EQ(hub.fileRequests().size(), 5u);
}

TEST_F(FileDownloaderTest, AnUnlistedSizeIsBoundedByTheSessionsLimit) {
    const auto small = hub.session(clock, HubLimits{1000, 1000});
    try {
        FileDownloader::ensure({"weights.bin", -1}, repoId, destination, std::nullopt, small.get(), {});
        FAIL() << "downloaded past the limit";
    } catch (const DownloadError& error) {
        EXPECT_EQ(error.kind(), DownloadError::Kind::tooLarge);
    }
    EXPECT_EQ(hub.fileRequests().size(), 1u);
    EXPECT_FALSE(std::filesystem::exists(partial));
}

TEST_F(FileDownloaderTest, PresentAndEmptyFilesNeedNoRequest) {
    testsupport::writeFile(destination, "already here");
    EXPECT_EQ(ensure(), FileDownloader::Outcome::alreadyPresent);
    const auto empty = cache / "repo/empty.txt";
    EXPECT_EQ(FileDownloader::ensure({"empty.txt", 0}, repoId, empty, std::nullopt, session.get(), {}),
              FileDownloader::Outcome::createdEmpty);
    EXPECT_TRUE(std::filesystem::exists(empty));
    EXPECT_TRUE(hub.fileRequests().empty());
}

TEST_F(FileDownloaderTest, ACompletePartialFileIsPromotedWithoutARequest) {
    leavePartial(content, FakeHub::etagOf(content));
    EXPECT_EQ(ensure(), FileDownloader::Outcome::downloaded);
    EXPECT_EQ(hubtests::contentsOf(destination), content);
    EXPECT_TRUE(hub.fileRequests().empty());
}

TEST(FileDownloaderValidator, StrongETagElseLastModified) {
    platform::http::HttpResponseHead head;
    head.headers = {{"ETag", "W/\"weak\""}, {"Last-Modified", "Wed, 21 Oct 2015 07:28:00 GMT"}};
    EXPECT_EQ(FileDownloader::resumeValidator(head), "Wed, 21 Oct 2015 07:28:00 GMT");
    head.headers = {{"ETag", "\"strong\""}};
    EXPECT_EQ(FileDownloader::resumeValidator(head), "\"strong\"");
    head.headers = {{"ETag", "W/\"weak\""}};
    EXPECT_FALSE(FileDownloader::resumeValidator(head));
}

}  // namespace
