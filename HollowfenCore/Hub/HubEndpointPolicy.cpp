#include "HollowfenCore/Hub/HubEndpointPolicy.hpp"

namespace hollowfen {

std::shared_ptr<const HubEndpointPolicy> HubEndpointPolicy::standard() {
    static const auto policy = std::make_shared<const HubEndpointPolicy>();
    return policy;
}

}  // namespace hollowfen
