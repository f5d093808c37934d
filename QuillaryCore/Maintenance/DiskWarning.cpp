#include "QuillaryCore/Maintenance/DiskWarning.hpp"

namespace quillary::DiskWarning {

std::string_view rawValue(Level level) {
    switch (level) {
        case Level::none: return "none";
        case Level::hud: return "hud";
        case Level::modal: return "modal";
    }
    return "none";
}

std::optional<Level> levelFromRawValue(std::string_view text) {
    for (Level level : {Level::none, Level::hud, Level::modal}) {
        if (rawValue(level) == text) return level;
    }
    return std::nullopt;
}

std::int64_t bytes(std::int64_t forGb) { return forGb * 1'000'000'000; }

Level level(std::int64_t freeBytes, std::int64_t hudGb, std::int64_t modalGb) {
    if (modalGb > 0 && freeBytes < bytes(modalGb)) return Level::modal;
    if (hudGb > 0 && freeBytes < bytes(hudGb)) return Level::hud;
    return Level::none;
}

std::int64_t bytesShort(std::int64_t freeBytes, std::int64_t targetGb) {
    const std::int64_t shortfall = bytes(targetGb) - freeBytes;
    return shortfall > 0 ? shortfall : 0;
}

bool isEnough(std::int64_t reclaimableBytes, std::int64_t freeBytes, std::int64_t targetGb) {
    const std::int64_t shortfall = bytes(targetGb) - freeBytes;
    return shortfall <= 0 || reclaimableBytes >= shortfall;
}

}  // namespace quillary::DiskWarning
