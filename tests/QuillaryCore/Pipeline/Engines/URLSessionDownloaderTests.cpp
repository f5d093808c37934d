#include "QuillaryCore/Pipeline/Engines/URLSessionDownloader.hpp"

#include <atomic>
#include <mutex>
#include <random>

#include <gtest/gtest.h>

#include "Platform/Concurrency/Cancellation.hpp"
#include "Platform/Http/HttpError.hpp"
#include "QuillaryCore/Pipeline/Engines/ResumeDecision.hpp"
#include "QuillaryCore/Security/URLSafety.hpp"
#include "tests/QuillaryCore/Diagnostics/LogFile.hpp"
#include "tests/QuillaryCore/Security/LoopbackPolicy.hpp"
#include "tests/TestSupport/LoopbackServer.hpp"
#include "tests/TestSupport/TempDir.hpp"

using namespace quillary;
using testsupport::readFile;
using testsupport::TempDir;

namespace {

std::string randomBytes(size_t count) {
    std::mt19937 generator(7);
    std::string bytes(count, '\0');
    for (char& byte : bytes) byte = static_cast<char>(generator() & 0xFF);
    return bytes;
}

// Serves one media file with a real ETag and honours Range and If-Range
// itself; can drop the connection half-way or answer with a fixed status.
class MediaServer {
public:
    struct Seen {
        std::string range;
        std::string ifRange;
    };

    explicit MediaServer(std::string content) : content_(std::move(content)) {
        server_.server().Get("/ep/media.mp3", [this](const httplib::Request& req, httplib::Response& res) { serve(req, res); });
        server_.server().Get("/moved.mp3", [](const httplib::Request&, httplib::Response& res) {
            res.status = 302;
            res.set_header("Location", "http://192.168.1.20/ep/media.mp3");
            res.set_content("<html>moved</html>", "text/html");
        });
        server_.server().Get("/hop.mp3", [](const httplib::Request&, httplib::Response& res) {
            res.status = 302;
            res.set_header("Location", "/ep/media.mp3");
        });
        server_.server().Get("/stream.mp3", [this](const httplib::Request&, httplib::Response& res) {
            res.set_chunked_content_provider("audio/mpeg", [this](size_t, httplib::DataSink& sink) {
                sink.write(content_.data(), content_.size());
                sink.done();
                return true;
            });
        });
        server_.start();
    }

    std::string url(const std::string& path) const { return server_.url(path); }
    void cutNextAfter(size_t bytes) { cutAfter_ = bytes; }
    void failWith(int status) { forcedStatus_ = status; }
    void setEtag(std::string etag) {
        std::lock_guard guard(lock_);
        etag_ = std::move(etag);
    }
    void ignoreIfRange() { ignoreIfRange_ = true; }
    // Answers every request with 206 and a range that starts at byte
    // `start`, whatever was asked for.
    void misplaceRanges(size_t start) { misplacedStart_ = static_cast<long>(start); }
    std::vector<Seen> seen() const {
        std::lock_guard guard(lock_);
        return seen_;
    }

private:
    void serve(const httplib::Request& req, httplib::Response& res) {
        // cpp-httplib would slice the body for a Range by itself; this server
        // decides about ranges on its own.
        const_cast<httplib::Request&>(req).ranges.clear();
        std::string etag;
        {
            std::lock_guard guard(lock_);
            seen_.push_back({req.get_header_value("Range"), req.get_header_value("If-Range")});
            etag = etag_;
        }
        if (int status = forcedStatus_.exchange(0); status != 0) {
            res.status = status;
            res.set_content("error page", "text/html");
            return;
        }
        size_t from = 0;
        const std::string range = req.get_header_value("Range");
        const std::string ifRange = req.get_header_value("If-Range");
        bool rangeApplies = range.rfind("bytes=", 0) == 0 && (ignoreIfRange_ || ifRange.empty() || ifRange == etag);
        if (rangeApplies) from = std::stoul(range.substr(6));
        res.set_header("ETag", etag);
        if (long start = misplacedStart_; start >= 0) {
            rangeApplies = true;
            from = static_cast<size_t>(start);
        }
        if (rangeApplies) {
            res.status = 206;
            res.set_header("Content-Range", "bytes " + std::to_string(from) + "-" + std::to_string(content_.size() - 1) +
                                                "/" + std::to_string(content_.size()));
        }
        size_t cut = cutAfter_.exchange(0);
        auto body = std::make_shared<std::string>(content_.substr(from));
        res.set_content_provider(body->size(), "audio/mpeg", [body, cut](size_t offset, size_t length, httplib::DataSink& sink) {
            if (cut != 0 && offset >= cut) return false;
            size_t piece = std::min(length, cut != 0 ? cut - offset : length);
            sink.write(body->data() + offset, std::min<size_t>(piece, 65536));
            return true;
        });
    }

    std::string content_;
    testsupport::LoopbackServer server_;
    mutable std::mutex lock_;
    std::string etag_ = "\"v1\"";
    std::vector<Seen> seen_;
    std::atomic<size_t> cutAfter_{0};
    std::atomic<int> forcedStatus_{0};
    std::atomic<bool> ignoreIfRange_{false};
    std::atomic<long> misplacedStart_{-1};
};

class DownloaderTest : public ::testing::Test {
protected:
    URLSessionDownloader downloader(YouTubeAudioHook hook = {}) {
        return URLSessionDownloader(media.path(), testsupport::loopbackSession(), std::move(hook));
    }
    MediaDownloadRequest episode(const std::string& path) { return {"ep-1", "My Show", server.url(path), "Episode 1"}; }
    std::filesystem::path finalFile() { return media / "my-show" / "ep-1.mp3"; }
    std::filesystem::path partFile() { return media / "my-show" / "ep-1.mp3.part"; }
    std::filesystem::path metaFile() { return media / "my-show" / "ep-1.mp3.part.meta"; }

    PipelineError failure(const MediaDownloadRequest& request, std::stop_token stop = {}) {
        try {
            downloader().download(request, {}, stop);
        } catch (const PipelineError& error) {
            return error;
        }
        ADD_FAILURE() << "the download succeeded";
        return PipelineError::permanent("");
    }

    const std::string content = randomBytes(3 * 1'048'576);
    MediaServer server{content};
    TempDir media;
};

}  // namespace

TEST_F(DownloaderTest, CutTransferResumesWithRangeAndIfRangeToTheSameBytes) {
    server.cutNextAfter(1'200'000);
    PipelineError first = failure(episode("/ep/media.mp3"));
    EXPECT_EQ(first.kind(), PipelineError::Kind::transient);
    ASSERT_TRUE(std::filesystem::exists(partFile()));
    const auto partSize = std::filesystem::file_size(partFile());
    EXPECT_GT(partSize, 0u);
    EXPECT_LT(partSize, content.size());
    EXPECT_EQ(DownloadMeta::read(metaFile())->validator.etag, "\"v1\"");

    std::vector<double> fractions;
    auto path = downloader().download(episode("/ep/media.mp3"), [&](double f) { fractions.push_back(f); });
    EXPECT_EQ(path, finalFile());
    EXPECT_TRUE(readFile(path) == content);
    EXPECT_FALSE(std::filesystem::exists(partFile()));
    EXPECT_FALSE(std::filesystem::exists(metaFile()));
    auto seen = server.seen();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].range, "");
    EXPECT_EQ(seen[1].range, "bytes=" + std::to_string(partSize) + "-");
    EXPECT_EQ(seen[1].ifRange, "\"v1\"");
    ASSERT_FALSE(fractions.empty());
    EXPECT_LE(fractions.back(), 0.99);
}

TEST_F(DownloaderTest, ChangedFileBehindTheRangeRestartsFromTheStart) {
    server.cutNextAfter(600'000);
    failure(episode("/ep/media.mp3"));
    server.setEtag("\"v2\"");
    server.ignoreIfRange();
    auto path = downloader().download(episode("/ep/media.mp3"));
    EXPECT_TRUE(readFile(path) == content);
    auto seen = server.seen();
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_FALSE(seen[1].range.empty());
    EXPECT_EQ(seen[2].range, "") << "the 206 body did not start at byte 0, so it is asked for again without Range";
}

TEST_F(DownloaderTest, RangeAnswerThatStartsElsewhereIsNeverAppended) {
    server.cutNextAfter(600'000);
    failure(episode("/ep/media.mp3"));
    ASSERT_TRUE(std::filesystem::exists(partFile()));
    server.misplaceRanges(0);
    auto path = downloader().download(episode("/ep/media.mp3"));
    EXPECT_TRUE(readFile(path) == content) << "got " << std::filesystem::file_size(path) << " bytes";
    auto seen = server.seen();
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_FALSE(seen[1].range.empty());
    EXPECT_EQ(seen[2].range, "") << "the misplaced 206 body is asked for again without Range";

    // Without a partial file the whole file was asked for, so a range that
    // starts elsewhere cannot be used at all.
    std::filesystem::remove(path);
    server.misplaceRanges(100);
    PipelineError refused = failure(episode("/ep/media.mp3"));
    EXPECT_EQ(refused.kind(), PipelineError::Kind::permanent);
    EXPECT_FALSE(std::filesystem::exists(finalFile()));
    EXPECT_FALSE(std::filesystem::exists(partFile()));
}

TEST_F(DownloaderTest, RetryableStatusKeepsThePartialFileAndNotFoundRemovesIt) {
    server.cutNextAfter(600'000);
    failure(episode("/ep/media.mp3"));
    server.failWith(503);
    PipelineError busy = failure(episode("/ep/media.mp3"));
    EXPECT_EQ(busy.kind(), PipelineError::Kind::transient);
    EXPECT_EQ(busy.message(), "HTTP 503");
    EXPECT_TRUE(std::filesystem::exists(partFile()));
    EXPECT_TRUE(std::filesystem::exists(metaFile()));

    server.failWith(404);
    PipelineError gone = failure(episode("/ep/media.mp3"));
    EXPECT_EQ(gone.kind(), PipelineError::Kind::permanent);
    EXPECT_EQ(gone.message(), "HTTP 404");
    EXPECT_FALSE(std::filesystem::exists(partFile()));
    EXPECT_FALSE(std::filesystem::exists(metaFile()));
}

TEST_F(DownloaderTest, RedirectToAPrivateHostIsRefusedAndNeverSavedAsMedia) {
    PipelineError refused = failure(episode("/moved.mp3"));
    EXPECT_EQ(refused.kind(), PipelineError::Kind::permanent);
    EXPECT_EQ(refused.message(), "HTTP 302");
    EXPECT_FALSE(std::filesystem::exists(finalFile()));
    EXPECT_FALSE(std::filesystem::exists(partFile()));

    auto path = downloader().download(episode("/hop.mp3"));
    EXPECT_TRUE(readFile(path) == content);
}

TEST_F(DownloaderTest, SizeCapIsCountedOverTheWholeFile) {
    auto folder = media / "cap";
    std::filesystem::create_directories(folder);
    auto part = folder / "x.mp3.part";
    auto meta = folder / "x.mp3.part.meta";
    auto d = downloader();
    const auto size = static_cast<std::int64_t>(content.size());
    try {
        d.streamingResumeDownload(server.url("/ep/media.mp3"), part, meta, {}, size - 1);
        FAIL() << "an announced length above the cap was accepted";
    } catch (const PipelineError& error) {
        EXPECT_EQ(error.message(), "Content-Length " + std::to_string(size) + " exceeds max " + std::to_string(size - 1) + " bytes");
        EXPECT_FALSE(std::filesystem::exists(part));
    }
    try {
        d.streamingResumeDownload(server.url("/stream.mp3"), part, meta, {}, size - 1);
        FAIL() << "a body above the cap was accepted";
    } catch (const PipelineError& error) {
        EXPECT_EQ(error.message(), "Download exceeded " + std::to_string(size - 1) + " bytes without EOF");
        EXPECT_FALSE(std::filesystem::exists(part));
        EXPECT_FALSE(std::filesystem::exists(meta));
    }
    d.streamingResumeDownload(server.url("/stream.mp3"), part, meta, {}, size);
    EXPECT_EQ(std::filesystem::file_size(part), content.size());
}

TEST_F(DownloaderTest, ProgressIsReportedEveryHalfMebibyte) {
    auto folder = media / "progress";
    std::filesystem::create_directories(folder);
    std::vector<double> known;
    downloader().streamingResumeDownload(server.url("/ep/media.mp3"), folder / "a.part", folder / "a.meta",
                                         [&](double f) { known.push_back(f); }, URLSafety::maxMP3Bytes);
    ASSERT_EQ(known.size(), 6u);
    EXPECT_DOUBLE_EQ(known[0], 1.0 / 6.0);
    EXPECT_DOUBLE_EQ(known[5], 0.99);

    std::vector<double> unknown;
    downloader().streamingResumeDownload(server.url("/stream.mp3"), folder / "b.part", folder / "b.meta",
                                         [&](double f) { unknown.push_back(f); }, URLSafety::maxMP3Bytes);
    ASSERT_EQ(unknown.size(), 6u);
    EXPECT_NEAR(unknown[0], 1.0 - 1.0 / (0.5 / 50.0 + 1.0), 1e-12);
}

TEST_F(DownloaderTest, CancellationKeepsThePartialFile) {
    server.cutNextAfter(600'000);
    failure(episode("/ep/media.mp3"));
    std::stop_source source;
    source.request_stop();
    PipelineError cancelled = failure(episode("/ep/media.mp3"), source.get_token());
    EXPECT_EQ(cancelled.kind(), PipelineError::Kind::cancelled);
    EXPECT_EQ(cancelled.message(), "download cancelled");
    EXPECT_TRUE(std::filesystem::exists(partFile()));
}

TEST_F(DownloaderTest, RoutesEachKindOfAddress) {
    std::vector<std::string> hooked;
    auto d = downloader([&](const std::string& url, const MediaDownloadRequest&, std::stop_token) {
        hooked.push_back(url);
        return std::filesystem::path("/hooked.mp3");
    });
    for (const char* url : {"https://youtu.be/abc", "https://www.youtube.com/watch?v=abc",
                            "https://music.youtube.com/watch?v=abc", "https://www.instagram.com/p/xyz/"}) {
        EXPECT_EQ(d.download({"g", "s", url, ""}), "/hooked.mp3") << url;
    }
    EXPECT_EQ(hooked.size(), 4u);
    EXPECT_TRUE(URLSessionDownloader::isDirectMediaURL("https://a.example/EP.MP3"));
    EXPECT_TRUE(URLSessionDownloader::isDirectMediaURL("https://a.example/e.m4a?token=1"));
    EXPECT_FALSE(URLSessionDownloader::isDirectMediaURL("https://a.example/e.m4a/page"));
}

TEST_F(DownloaderTest, SignedMediaAddressesKeepTheirTokensOutOfTheLogFile) {
    // Host names stand for a public address here, so no name server is asked.
    URLSessionDownloader offline(media.path(), testsupport::offlineLoopbackSession(),
                                 [](const std::string&, const MediaDownloadRequest&, std::stop_token) {
                                     return std::filesystem::path("/hooked.mp3");
                                 });
    const std::string direct = server.url("/ep/media.mp3") + "?token=dl-tok-5d21#frag-dl-8e0";
    EXPECT_EQ(offline.download({"ep-signed", "My Show", direct, ""}), media / "my-show" / "ep-signed.mp3");
    EXPECT_EQ(offline.download({"ep-page", "My Show", "https://video.example.com/watch?sig=dl-sig-71f3", ""}),
              "/hooked.mp3");

    EXPECT_TRUE(logtest::logFileHasLineWith("Download started", "guid=ep-signed"));
    EXPECT_TRUE(logtest::logFileHasLineWith("HTTP response", "url=" + server.url("/ep/media.mp3")));
    EXPECT_TRUE(logtest::logFileHasLineWith("Download via yt-dlp hook", "url=https://video.example.com/watch"));
    EXPECT_EQ(logtest::leakedIntoLogFile({"dl-tok-5d21", "frag-dl-8e0", "dl-sig-71f3"}), std::vector<std::string>{});
}

TEST_F(DownloaderTest, LocalFilesAreUsedInPlace) {
    TempDir imports;
    auto file = imports / "talk.m4a";
    testsupport::writeFile(file, "audio");
    const std::string url = "file://" + file.string();
    EXPECT_EQ(downloader().download({"local:1", "s", url, ""}), file);
    std::filesystem::remove(file);
    PipelineError missing = failure({"local:1", "s", url, ""});
    EXPECT_EQ(missing.message(), "Imported file is missing or unreadable: " + file.string());
    PipelineError notLocal = failure({"feed-guid", "s", url, ""});
    EXPECT_EQ(notLocal.message(), "URL safety check failed: refusedScheme(\"file\")");
}

TEST(URLSessionDownloaderNames, SlugsAndDistinctStems) {
    EXPECT_EQ(URLSessionDownloader::makeSlug("Episode 42: The End!"), "episode42theend");
    EXPECT_EQ(URLSessionDownloader::makeSlug("ABC-def_1"), "abc-def_1");
    EXPECT_EQ(URLSessionDownloader::makeSlug("Ünïcode"), "ünïcode");
    EXPECT_EQ(URLSessionDownloader::makeSlug(std::string(100, 'a')), std::string(80, 'a'));
    EXPECT_EQ(URLSessionDownloader::makeSlug("!!!"), "");

    EXPECT_EQ(URLSessionDownloader::mediaStem("abc-def_1"), "abc-def_1");
    EXPECT_NE(URLSessionDownloader::mediaStem("Episode 42"), URLSessionDownloader::mediaStem("episode-42"));
    EXPECT_NE(URLSessionDownloader::mediaStem("Episode 42"), URLSessionDownloader::mediaStem("episode42"));
    EXPECT_NE(URLSessionDownloader::mediaStem("!!!"), URLSessionDownloader::mediaStem("???"));
    EXPECT_EQ(URLSessionDownloader::mediaStem("!!!").rfind("episode-", 0), 0u);
    EXPECT_EQ(URLSessionDownloader::showFolder("/m", "Ça va, Show!"), "/m/ca-va-show");
    EXPECT_EQ(URLSessionDownloader::showFolder("/m", "???"), "/m/show");
}

TEST(URLSessionDownloaderNames, ContentRangeTotal) {
    EXPECT_EQ(URLSessionDownloader::parseTotalFromContentRange("bytes 1000-1999/52000"), 52000);
    EXPECT_EQ(URLSessionDownloader::parseTotalFromContentRange("bytes 0-99/ 7 \t"), 7);
    EXPECT_FALSE(URLSessionDownloader::parseTotalFromContentRange("bytes 0-99/*"));
    EXPECT_FALSE(URLSessionDownloader::parseTotalFromContentRange("bytes 0-99/"));
    EXPECT_FALSE(URLSessionDownloader::parseTotalFromContentRange("bytes 0-99"));
}

TEST(URLSessionDownloaderNames, FailureClassification) {
    using platform::http::HttpError;
    auto classify = [](auto error) { return URLSessionDownloader::classifyError(std::make_exception_ptr(error)); };
    EXPECT_EQ(classify(platform::concurrency::CancelledError()).message(), "download cancelled");
    EXPECT_EQ(classify(HttpError(HttpError::Code::timedOut)).kind(), PipelineError::Kind::transient);
    EXPECT_EQ(classify(HttpError(HttpError::Code::cannotFindHost)).kind(), PipelineError::Kind::transient);
    EXPECT_EQ(classify(HttpError(HttpError::Code::networkConnectionLost)).kind(), PipelineError::Kind::transient);
    EXPECT_EQ(classify(HttpError(HttpError::Code::badServerResponse)).kind(), PipelineError::Kind::permanent);
    EXPECT_EQ(classify(HttpError(HttpError::Code::tooManyRedirects)).kind(), PipelineError::Kind::permanent);
    EXPECT_EQ(classify(std::runtime_error("odd")).message(), "odd");

    std::system_error noSpace(ENOSPC, std::generic_category(), "write");
    EXPECT_EQ(classify(noSpace).kind(), PipelineError::Kind::diskFull);
    EXPECT_EQ(URLSessionDownloader::classifyWriteError(noSpace).message(),
              "disk full while writing download: No space left on device");
    EXPECT_EQ(URLSessionDownloader::classifyWriteError(std::system_error(EIO, std::generic_category())).kind(),
              PipelineError::Kind::transient);
    std::exception_ptr nested;
    try {
        try {
            throw noSpace;
        } catch (...) {
            std::throw_with_nested(std::runtime_error("could not save"));
        }
    } catch (...) {
        nested = std::current_exception();
    }
    EXPECT_TRUE(URLSessionDownloader::isOutOfSpace(nested));
    EXPECT_FALSE(URLSessionDownloader::isOutOfSpace(std::make_exception_ptr(std::runtime_error("x"))));
}
