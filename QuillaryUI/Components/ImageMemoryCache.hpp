#pragma once

#include <cstdint>
#include <list>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

#include <QImage>

namespace quillary::ui {

// Decoded artwork in memory, bounded by entry count and by the bytes of the
// encoded data each image came from; the least recently used goes first.
// Safe from any thread.
class ImageMemoryCache {
public:
    ImageMemoryCache(std::size_t countLimit, std::int64_t costLimit);

    std::optional<QImage> find(const std::string& key);
    bool contains(const std::string& key) const;
    void insert(const std::string& key, QImage image, std::int64_t cost);
    void remove(const std::string& key);

private:
    struct Entry {
        std::string key;
        QImage image;
        std::int64_t cost;
    };
    void trim();

    const std::size_t countLimit_;
    const std::int64_t costLimit_;
    mutable std::mutex lock_;
    std::list<Entry> entries_;  // most recently used first
    std::unordered_map<std::string, std::list<Entry>::iterator> index_;
    std::int64_t totalCost_ = 0;
};

}  // namespace quillary::ui
