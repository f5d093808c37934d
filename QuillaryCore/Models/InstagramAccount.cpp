#include "QuillaryCore/Models/InstagramAccount.hpp"

namespace quillary {

std::optional<std::int64_t> InstagramAccount::dailyBudget(std::int64_t stage) {
    switch (stage) {
        case 0: return 5;
        case 1: return 20;
        case 2: return 60;
        default: return std::nullopt;
    }
}

}  // namespace quillary
