#include "QuillaryCore/Integrations/EpisodeSendLocks.hpp"

namespace quillary {

EpisodeSendLocks::Held::Held(EpisodeSendLocks& locks, std::string guid) : locks_(locks), guid_(std::move(guid)) {
    locks_.acquire(guid_);
}

EpisodeSendLocks::Held::~Held() { locks_.release(guid_); }

EpisodeSendLocks& EpisodeSendLocks::shared() {
    static EpisodeSendLocks locks;
    return locks;
}

void EpisodeSendLocks::acquire(const std::string& guid) {
    std::unique_lock guard(lock_);
    released_.wait(guard, [&] { return !busy_.contains(guid); });
    busy_.insert(guid);
}

void EpisodeSendLocks::release(const std::string& guid) {
    {
        std::lock_guard guard(lock_);
        busy_.erase(guid);
    }
    released_.notify_all();
}

}  // namespace quillary
