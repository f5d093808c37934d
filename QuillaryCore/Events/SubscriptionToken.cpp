#include "QuillaryCore/Events/SubscriptionToken.hpp"

#include <cstdint>
#include <mutex>
#include <random>

#include <fmt/format.h>

namespace quillary {
namespace {

std::uint64_t randomWord() {
    static std::mutex lock;
    static std::mt19937_64 generator = [] {
        std::random_device device;
        std::seed_seq seed{device(), device(), device(), device()};
        return std::mt19937_64(seed);
    }();
    std::lock_guard guard(lock);
    return generator();
}

}  // namespace

SubscriptionToken SubscriptionToken::make() {
    std::uint64_t high = randomWord();
    std::uint64_t low = randomWord();
    high = (high & ~0xF000ULL) | 0x4000ULL;                          // version 4
    low = (low & ~(0xC000ULL << 48)) | (0x8000ULL << 48);            // RFC 4122 variant
    return {fmt::format("{:08x}-{:04x}-{:04x}-{:04x}-{:012x}", high >> 32, (high >> 16) & 0xFFFF, high & 0xFFFF,
                        low >> 48, low & 0xFFFFFFFFFFFFULL)};
}

}  // namespace quillary
