#include "TidewaterAudio/Shared/Download/HubOriginPolicy.hpp"

namespace tidewater {

std::shared_ptr<const HubOriginPolicy> HubOriginPolicy::standard() {
    static const auto policy = std::make_shared<const HubOriginPolicy>();
    return policy;
}

}  // namespace tidewater
