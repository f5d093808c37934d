#include "QuillaryUI/Components/ImageMemoryCache.hpp"

namespace quillary::ui {

ImageMemoryCache::ImageMemoryCache(std::size_t countLimit, std::int64_t costLimit)
    : countLimit_(countLimit), costLimit_(costLimit) {}

std::optional<QImage> ImageMemoryCache::find(const std::string& key) {
    std::lock_guard guard(lock_);
    auto found = index_.find(key);
    if (found == index_.end()) return std::nullopt;
    entries_.splice(entries_.begin(), entries_, found->second);
    return found->second->image;
}

bool ImageMemoryCache::contains(const std::string& key) const {
    std::lock_guard guard(lock_);
    return index_.contains(key);
}

void ImageMemoryCache::insert(const std::string& key, QImage image, std::int64_t cost) {
    std::lock_guard guard(lock_);
    if (auto found = index_.find(key); found != index_.end()) {
        totalCost_ -= found->second->cost;
        entries_.erase(found->second);
        index_.erase(found);
    }
    entries_.push_front({key, std::move(image), cost});
    index_[key] = entries_.begin();
    totalCost_ += cost;
    trim();
}

void ImageMemoryCache::remove(const std::string& key) {
    std::lock_guard guard(lock_);
    auto found = index_.find(key);
    if (found == index_.end()) return;
    totalCost_ -= found->second->cost;
    entries_.erase(found->second);
    index_.erase(found);
}

void ImageMemoryCache::trim() {
    while (!entries_.empty() && (entries_.size() > countLimit_ || totalCost_ > costLimit_)) {
        totalCost_ -= entries_.back().cost;
        index_.erase(entries_.back().key);
        entries_.pop_back();
    }
}

}  // namespace quillary::ui
