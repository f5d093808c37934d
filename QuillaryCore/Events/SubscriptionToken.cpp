#include "QuillaryCore/Events/SubscriptionToken.hpp"

#include "Platform/Identifiers/UUID.hpp"

namespace quillary {

SubscriptionToken SubscriptionToken::make() { return {platform::identifiers::newUUIDString()}; }

}  // namespace quillary
