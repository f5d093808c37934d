#pragma once

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include <QImage>

#include "QuillaryCore/Security/RedirectValidatingSession.hpp"
#include "QuillaryUI/Components/ImageMemoryCache.hpp"

namespace quillary::ui {

// The artwork beside shows, creators and search results: decoded images in
// memory, the downloaded files in a capped folder that survives restarts,
// and a bounded download through the checked HTTP session (every hop and
// the connected address checked). Usable from any thread; lookups block
// the calling worker thread.
class ImageCache {
public:
    static constexpr std::int64_t diskCapBytes = 500'000'000;
    static constexpr std::int64_t maxDownloadBytes = 20'971'520;
    static constexpr int maxConcurrentPreloads = 4;

    struct SweepResult {
        int deleted = 0;
        std::int64_t freed = 0;
        bool operator==(const SweepResult&) const = default;
    };

    // `diskFolder` absent turns the disk tier off.
    ImageCache(std::optional<std::filesystem::path> diskFolder, RedirectValidatingSession session);
    // Stops and waits for the warm-ups still running.
    ~ImageCache();
    ImageCache(const ImageCache&) = delete;
    ImageCache& operator=(const ImageCache&) = delete;

    // The process's cache: "QuillaryImages" in the user's cache folder.
    static ImageCache& shared();

    // Memory, then disk, then the network; none on any failure.
    std::optional<QImage> image(const std::string& url, std::stop_token stop = {});
    // Warms both tiers in the background, at most four downloads at a time.
    void preload(const std::vector<std::string>& urls);
    // Waits until every warm-up started so far has ended.
    void waitForPreloads();
    void evict(const std::string& url);
    SweepResult sweepDiskCache(std::int64_t capBytes);

    // Deletes the oldest files of `folder` (by modification date, then path)
    // until its regular, visible files total at most `capBytes`.
    static SweepResult sweepDirectory(const std::filesystem::path& folder, std::int64_t capBytes);
    // "<UTF-8 length>-<hash>-<FNV-1a>.<extension>": the URL's path extension
    // when it is 1 to 10 ASCII letters and digits, else "img".
    static std::string sanitisedFilename(const std::string& url);

private:
    std::optional<std::filesystem::path> diskFile(const std::string& url) const;
    std::optional<QImage> fromDisk(const std::string& url);
    bool isPresent(const std::string& url) const;
    void runPreload(std::vector<std::string> urls, std::stop_token stop);

    ImageMemoryCache memory_;
    std::optional<std::filesystem::path> diskFolder_;
    RedirectValidatingSession session_;
    std::mutex preloadsLock_;
    std::vector<std::jthread> preloads_;
};

}  // namespace quillary::ui
