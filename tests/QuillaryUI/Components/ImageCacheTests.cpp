#include "QuillaryUI/Components/ImageCache.hpp"

#include <atomic>
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "Platform/Files/FileIO.hpp"
#include "tests/QuillaryCore/Security/LoopbackPolicy.hpp"
#include "tests/QuillaryUI/UITestSupport.hpp"
#include "tests/TestSupport/LoopbackServer.hpp"
#include "tests/TestSupport/TempDir.hpp"

namespace quillary::ui {
namespace {

std::string toString(const QByteArray& bytes) { return std::string(bytes.constData(), size_t(bytes.size())); }

struct NameCase {
    const char* url;
    const char* extension;
};

TEST(ImageCacheFilenameTest, TheNameIsLengthHashesAndASafeExtension) {
    EXPECT_EQ(ImageCache::sanitisedFilename("abc"), "3-160401725-16654208175385433931.img");
    const NameCase cases[] = {
        {"https://cdn.example.org/art/cover", "img"},
        {"https://cdn.example.org/art/cover.jpg", "jpg"},
        {"https://cdn.example.org/art/cover.PNG", "PNG"},
        {"https://cdn.example.org/art/cover.png?size=600#top", "png"},
        {"https://cdn.example.org/art/cover.webp2", "webp2"},
        // Whatever is not 1 to 10 letters and digits never reaches the name.
        {"https://cdn.example.org/art/cover.abcdefghijk", "img"},
        {"https://cdn.example.org/art/cover.j%2Fpg", "img"},
        {"https://cdn.example.org/art/cover.", "img"},
        {"https://cdn.example.org/art/.hidden", "img"},
        {"https://cdn.example.org/a.b/cover", "img"},
    };
    for (const NameCase& c : cases) {
        const std::string name = ImageCache::sanitisedFilename(c.url);
        EXPECT_TRUE(name.ends_with(std::string(".") + c.extension)) << c.url << " → " << name;
        EXPECT_EQ(name.find('/'), std::string::npos) << name;
    }
    // Scheme, query and fragment are part of the key.
    EXPECT_NE(ImageCache::sanitisedFilename("http://a.example/x.png"), ImageCache::sanitisedFilename("https://a.example/x.png"));
    EXPECT_NE(ImageCache::sanitisedFilename("https://a.example/x.png?1"), ImageCache::sanitisedFilename("https://a.example/x.png#1"));
}

class ImageCacheTest : public ::testing::Test {
protected:
    ImageCacheTest() { LogStore::shared().clear(); }

    ImageCache makeCache() { return ImageCache(folder.path(), testsupport::loopbackSession()); }
    void serve(const std::string& path, std::string body, int status = 200,
               std::string type = "image/png") {
        server.server().Get(path, [body = std::move(body), status, type](const httplib::Request&, httplib::Response& response) {
            response.status = status;
            response.set_content(body, type);
        });
    }
    std::filesystem::path fileFor(const std::string& url) { return folder / ImageCache::sanitisedFilename(url); }

    testsupport::TempDir folder;
    testsupport::LoopbackServer server;
    const std::string png = toString(testing::pngBytes());
};

TEST_F(ImageCacheTest, ADownloadIsKeptInMemoryAndOnDiskAndEvictedFromBoth) {
    std::atomic<int> hits = 0;
    server.server().Get("/cover.png", [&](const httplib::Request&, httplib::Response& response) {
        ++hits;
        response.set_content(png, "image/png");
    });
    server.start();
    ImageCache cache = makeCache();
    const std::string url = server.url("/cover.png");
    ASSERT_TRUE(cache.image(url));
    EXPECT_EQ(testsupport::readFile(fileFor(url)), png);
    EXPECT_TRUE(cache.image(url));
    EXPECT_EQ(hits, 1);
    cache.evict(url);
    EXPECT_FALSE(std::filesystem::exists(fileFor(url)));
    EXPECT_TRUE(cache.image(url));
    EXPECT_EQ(hits, 2);
    cache.evict("https://never.example/cached.png");  // nothing to do, nothing reported
}

TEST_F(ImageCacheTest, TheBodyMayBeTwentyMebibytesAndNotAByteMore) {
    std::string atLimit = png;
    atLimit.resize(size_t(ImageCache::maxDownloadBytes), '\0');  // trailing bytes after the image end
    serve("/limit.png", atLimit);
    serve("/over.png", atLimit + '\0');
    server.start();
    ImageCache cache = makeCache();
    EXPECT_TRUE(cache.image(server.url("/limit.png")));
    EXPECT_FALSE(cache.image(server.url("/over.png")));
    EXPECT_FALSE(std::filesystem::exists(fileFor(server.url("/over.png"))));
}

TEST_F(ImageCacheTest, AnErrorPageYieldsNothingAndStoresNothing) {
    serve("/missing.png", "<html>Not found</html>", 404, "text/html");
    server.start();
    ImageCache cache = makeCache();
    EXPECT_FALSE(cache.image(server.url("/missing.png")));
    EXPECT_FALSE(std::filesystem::exists(fileFor(server.url("/missing.png"))));
}

TEST_F(ImageCacheTest, ADamagedFileIsFetchedAgainAndReplaced) {
    serve("/cover.png", png);
    server.start();
    const std::string url = server.url("/cover.png");
    testsupport::writeFile(fileFor(url), "not an image");
    ImageCache cache = makeCache();
    EXPECT_TRUE(cache.image(url));
    EXPECT_EQ(testsupport::readFile(fileFor(url)), png);
}

TEST_F(ImageCacheTest, APrivateHostIsRefusedUnlessTheImageIsAlreadyCached) {
    // The production rule: loopback is private.
    ImageCache cache(folder.path(), RedirectValidatingSession(std::make_shared<platform::http::CurlTransport>(),
                                                              AddressPolicy::standard()));
    const std::string url = "http://127.0.0.1:9/art.png";
    EXPECT_FALSE(cache.image(url));
    EXPECT_EQ(testing::loggedLines("ImageCache"),
              (std::vector<std::string>{"ImageCache: dropped unsafe artwork URL url=http://127.0.0.1:9/art.png"}));
    testsupport::writeFile(fileFor(url), png);
    EXPECT_TRUE(cache.image(url));
}

TEST_F(ImageCacheTest, ARedirectToAPrivateAddressIsNotFollowed) {
    // Checked at every hop by the session: the redirect itself is the answer.
    server.server().Get("/hop.png", [](const httplib::Request&, httplib::Response& response) {
        response.set_redirect("http://10.0.0.1/inside.png");
    });
    server.start();
    ImageCache cache = makeCache();
    EXPECT_FALSE(cache.image(server.url("/hop.png")));
}

TEST_F(ImageCacheTest, AWarmUpSkipsWhatIsPresentAndRunsAtMostFourDownloads) {
    std::atomic<int> running = 0;
    std::atomic<int> most = 0;
    std::atomic<int> fetched = 0;
    server.server().Get(R"(/art/(\d+)\.png)", [&](const httplib::Request&, httplib::Response& response) {
        const int now = ++running;
        int seen = most.load();
        while (now > seen && !most.compare_exchange_weak(seen, now)) {
        }
        // Long enough for the warm-up to start every download it is allowed.
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
        ++fetched;
        --running;
        response.set_content(png, "image/png");
    });
    server.start();
    ImageCache cache = makeCache();
    std::vector<std::string> urls;
    for (int i = 0; i < 10; ++i) urls.push_back(server.url("/art/" + std::to_string(i) + ".png"));
    testsupport::writeFile(fileFor(urls[0]), png);  // on disk already
    urls.push_back(urls[1]);                        // a repeat
    urls.push_back("http://10.1.2.3/private.png");  // refused before any fetch
    cache.preload(urls);
    cache.waitForPreloads();
    EXPECT_EQ(fetched, 9);
    EXPECT_LE(most, ImageCache::maxConcurrentPreloads);
    EXPECT_EQ(testing::loggedLines("ImageCache"),
              (std::vector<std::string>{
                  "ImageCache: dropped unsafe artwork URL from preload url=http://10.1.2.3/private.png"}));
    for (int i = 1; i < 10; ++i) EXPECT_TRUE(std::filesystem::exists(fileFor(urls[size_t(i)]))) << i;
}

struct SweepFile {
    const char* name;
    std::int64_t size;
    int ageSeconds;  // older files go first
};

struct SweepCase {
    const char* name;
    std::vector<SweepFile> files;
    std::int64_t cap;
    std::vector<std::string> deleted;
    std::int64_t freed;
};

class ImageCacheSweepTest : public ::testing::TestWithParam<SweepCase> {};

TEST_P(ImageCacheSweepTest, DeletesTheOldestUntilUnderTheCap) {
    const SweepCase& c = GetParam();
    testsupport::TempDir folder;
    const auto now = std::filesystem::file_time_type::clock::now();
    for (const SweepFile& file : c.files) {
        testsupport::writeFile(folder / file.name, std::string(size_t(file.size), 'x'));
        std::filesystem::last_write_time(folder / file.name, now - std::chrono::seconds(file.ageSeconds));
    }
    std::filesystem::create_directories(folder / "sub");
    testsupport::writeFile(folder / "sub" / "inner.img", std::string(500, 'x'));
    testsupport::writeFile(folder / ".hidden", std::string(500, 'x'));

    const ImageCache::SweepResult result = ImageCache::sweepDirectory(folder.path(), c.cap);
    EXPECT_EQ(result.deleted, int(c.deleted.size()));
    EXPECT_EQ(result.freed, c.freed);
    for (const SweepFile& file : c.files) {
        const bool gone = std::find(c.deleted.begin(), c.deleted.end(), file.name) != c.deleted.end();
        EXPECT_EQ(std::filesystem::exists(folder / file.name), !gone) << file.name;
    }
    EXPECT_TRUE(std::filesystem::exists(folder / "sub" / "inner.img"));
    EXPECT_TRUE(std::filesystem::exists(folder / ".hidden"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ImageCacheSweepTest,
    ::testing::Values(
        SweepCase{"TotalEqualToTheCap", {{"a.img", 100, 30}, {"b.img", 100, 20}}, 200, {}, 0},
        SweepCase{"OldestFirst", {{"new.img", 100, 10}, {"old.img", 100, 90}, {"mid.img", 100, 50}}, 150,
                  {"old.img", "mid.img"}, 200},
        SweepCase{"StopsOnceAtTheCap", {{"a.img", 300, 90}, {"b.img", 100, 50}, {"c.img", 100, 10}}, 200, {"a.img"}, 300},
        SweepCase{"EqualDatesByPath", {{"b.img", 100, 40}, {"a.img", 100, 40}, {"c.img", 100, 5}}, 200, {"a.img"}, 100}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ImageCacheSweepLogTest, LogsTheSkipAndTheSweep) {
    testsupport::TempDir folder;
    testsupport::writeFile(folder / "a.img", std::string(1'500'000, 'x'));
    LogStore::shared().clear();
    ImageCache::sweepDirectory(folder.path(), 2'000'000);
    ImageCache::sweepDirectory(folder.path(), 1'000'000);
    EXPECT_EQ(testing::loggedLines("ImageCache"),
              (std::vector<std::string>{
                  "ImageCache: disk cache under cap — no sweep bytes=1500000 capBytes=2000000",
                  "ImageCache: disk LRU sweep complete deleted=1 freedMB=1.5 beforeMB=1.5 capMB=1"}));
    EXPECT_EQ(ImageCache::sweepDirectory(folder / "missing", 0), ImageCache::SweepResult{});
}

}  // namespace
}  // namespace quillary::ui
