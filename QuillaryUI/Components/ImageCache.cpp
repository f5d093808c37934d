#include "QuillaryUI/Components/ImageCache.hpp"

#include <algorithm>
#include <exception>
#include <semaphore>
#include <unordered_set>

#include <QString>
#include <fmt/format.h>

#include "Platform/Files/FileIO.hpp"
#include "Platform/Http/Url.hpp"
#include "Platform/XDG/XDGPaths.hpp"
#include "QuillaryCore/Diagnostics/Log.hpp"
#include "QuillaryCore/Security/URLSafety.hpp"

namespace quillary::ui {
namespace {

constexpr const char* component = "ImageCache";
constexpr double downloadTimeoutSeconds = 30;

bool isSafe(const std::string& url, const AddressPolicy& policy) {
    try {
        URLSafety::safeURL(url, false, policy);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

std::string pathExtension(const std::string& url) {
    const std::optional<platform::http::Url> parsed = platform::http::Url::parse(url);
    if (!parsed) return {};
    const std::string& path = parsed->path;
    const std::string segment = path.substr(path.find_last_of('/') == std::string::npos ? 0 : path.find_last_of('/') + 1);
    const size_t dot = segment.find_last_of('.');
    if (dot == std::string::npos || dot == 0) return {};
    return segment.substr(dot + 1);
}

// Only a short run of letters and digits may reach a file name; anything
// else from the address could name another folder or a hidden file.
std::string safeExtension(const std::string& extension) {
    const bool plain = !extension.empty() && extension.size() <= 10 &&
                       std::all_of(extension.begin(), extension.end(), [](unsigned char c) {
                           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
                       });
    return plain ? extension : "img";
}

struct SweepItem {
    std::filesystem::path url;
    std::int64_t size;
    std::filesystem::file_time_type mtime;
};

}  // namespace

ImageCache::ImageCache(std::optional<std::filesystem::path> diskFolder, RedirectValidatingSession session)
    : memory_(200, 104'857'600), diskFolder_(std::move(diskFolder)), session_(std::move(session)) {
    if (!diskFolder_) return;
    std::error_code ignored;
    std::filesystem::create_directories(*diskFolder_, ignored);
}

ImageCache::~ImageCache() {
    std::lock_guard guard(preloadsLock_);
    for (std::jthread& preload : preloads_) preload.request_stop();
    preloads_.clear();
}

ImageCache& ImageCache::shared() {
    static ImageCache cache(platform::xdg::cacheHome() / "QuillaryImages", URLSafety::redirectValidatingSession());
    return cache;
}

std::string ImageCache::sanitisedFilename(const std::string& url) {
    std::uint64_t x = 5381;
    std::uint64_t y = 14695981039346656037ull;
    for (char32_t scalar : QString::fromStdString(url).toStdU32String()) {
        x = x * 31 + scalar;
        y = (y ^ scalar) * 1099511628211ull;
    }
    return fmt::format("{}-{}-{}.{}", url.size(), x, y, safeExtension(pathExtension(url)));
}

std::optional<std::filesystem::path> ImageCache::diskFile(const std::string& url) const {
    if (!diskFolder_) return std::nullopt;
    return *diskFolder_ / sanitisedFilename(url);
}

std::optional<QImage> ImageCache::fromDisk(const std::string& url) {
    const std::optional<std::filesystem::path> file = diskFile(url);
    if (!file) return std::nullopt;
    std::string bytes;
    try {
        bytes = platform::files::readFile(*file);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    QImage image = QImage::fromData(QByteArrayView(bytes.data(), qsizetype(bytes.size())));
    if (image.isNull()) return std::nullopt;
    memory_.insert(url, image, std::int64_t(bytes.size()));
    return image;
}

std::optional<QImage> ImageCache::image(const std::string& url, std::stop_token stop) {
    if (std::optional<QImage> held = memory_.find(url)) return held;
    if (std::optional<QImage> stored = fromDisk(url)) return stored;
    if (!isSafe(url, session_.policy())) {
        Log::info(component, "ImageCache: dropped unsafe artwork URL", {{"url", URLSafety::loggableURL(url)}});
        return std::nullopt;
    }
    std::string bytes;
    try {
        bytes = URLSafety::boundedData(url, maxDownloadBytes, downloadTimeoutSeconds, std::nullopt, session_, stop);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    QImage image = QImage::fromData(QByteArrayView(bytes.data(), qsizetype(bytes.size())));
    if (image.isNull()) return std::nullopt;
    memory_.insert(url, image, std::int64_t(bytes.size()));
    if (std::optional<std::filesystem::path> file = diskFile(url)) {
        try {
            platform::files::writeFileAtomically(*file, bytes);
        } catch (const std::exception&) {
            // The memory tier still serves it; the next launch downloads again.
        }
    }
    return image;
}

bool ImageCache::isPresent(const std::string& url) const {
    if (memory_.contains(url)) return true;
    const std::optional<std::filesystem::path> file = diskFile(url);
    std::error_code ignored;
    return file && std::filesystem::exists(*file, ignored);
}

void ImageCache::preload(const std::vector<std::string>& urls) {
    std::lock_guard guard(preloadsLock_);
    preloads_.emplace_back([this, urls](std::stop_token stop) { runPreload(urls, stop); });
}

void ImageCache::waitForPreloads() {
    std::vector<std::jthread> running;
    {
        std::lock_guard guard(preloadsLock_);
        running.swap(preloads_);
    }
    for (std::jthread& preload : running) preload.join();
}

void ImageCache::runPreload(std::vector<std::string> urls, std::stop_token stop) {
    std::vector<std::string> wanted;
    std::unordered_set<std::string> seen;
    for (const std::string& url : urls) {
        if (!isSafe(url, session_.policy())) {
            Log::info(component, "ImageCache: dropped unsafe artwork URL from preload",
                      {{"url", URLSafety::loggableURL(url)}});
            continue;
        }
        if (seen.insert(url).second && !isPresent(url)) wanted.push_back(url);
    }
    std::counting_semaphore<maxConcurrentPreloads> permits{maxConcurrentPreloads};
    std::vector<std::jthread> fetches;
    for (const std::string& url : wanted) {
        if (stop.stop_requested()) break;
        permits.acquire();
        fetches.emplace_back([this, url, stop, &permits] {
            image(url, stop);
            permits.release();
        });
    }
}

void ImageCache::evict(const std::string& url) {
    memory_.remove(url);
    if (std::optional<std::filesystem::path> file = diskFile(url)) {
        std::error_code ignored;
        std::filesystem::remove(*file, ignored);
    }
}

ImageCache::SweepResult ImageCache::sweepDiskCache(std::int64_t capBytes) {
    if (!diskFolder_) return {};
    return sweepDirectory(*diskFolder_, capBytes);
}

ImageCache::SweepResult ImageCache::sweepDirectory(const std::filesystem::path& folder, std::int64_t capBytes) {
    std::vector<SweepItem> items;
    std::int64_t total = 0;
    std::error_code error;
    std::filesystem::directory_iterator entries(folder, error);
    if (error) return {};
    for (const std::filesystem::directory_entry& entry : entries) {
        if (entry.path().filename().string().starts_with(".")) continue;
        std::error_code entryError;
        if (!entry.is_regular_file(entryError) || entry.is_symlink(entryError) || entryError) continue;
        const std::uintmax_t size = entry.file_size(entryError);
        const std::filesystem::file_time_type mtime = entry.last_write_time(entryError);
        if (entryError) continue;
        items.push_back({entry.path(), std::int64_t(size), mtime});
        total += std::int64_t(size);
    }
    if (total <= capBytes) {
        Log::debug(component, "ImageCache: disk cache under cap — no sweep",
                   {{"bytes", std::to_string(total)}, {"capBytes", std::to_string(capBytes)}});
        return {};
    }
    std::sort(items.begin(), items.end(), [](const SweepItem& a, const SweepItem& b) {
        return a.mtime != b.mtime ? a.mtime < b.mtime : a.url.string() < b.url.string();
    });
    SweepResult result;
    std::int64_t remaining = total;
    for (const SweepItem& item : items) {
        if (remaining <= capBytes) break;
        std::error_code removeError;
        if (std::filesystem::remove(item.url, removeError)) {
            ++result.deleted;
            result.freed += item.size;
            remaining -= item.size;
        } else {
            Log::debug(component, "ImageCache: could not evict cache file",
                       {{"error", removeError ? removeError.message() : "no such file"}});
        }
    }
    Log::info(component, "ImageCache: disk LRU sweep complete",
              {{"deleted", std::to_string(result.deleted)},
               {"freedMB", fmt::format("{:.1f}", double(result.freed) / 1e6)},
               {"beforeMB", fmt::format("{:.1f}", double(total) / 1e6)},
               {"capMB", fmt::format("{:.0f}", double(capBytes) / 1e6)}});
    return result;
}

}  // namespace quillary::ui
