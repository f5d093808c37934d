#include "AudioCommon/Download/HubAccessPolicy.hpp"

namespace audiocommon {

std::shared_ptr<const HubAccessPolicy> HubAccessPolicy::standard() {
    static const auto policy = std::make_shared<const HubAccessPolicy>();
    return policy;
}

}  // namespace audiocommon
