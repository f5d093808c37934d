#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "HollowfenCore/Hub/HubApi.hpp"
#include "HollowfenCore/Hub/HubApiWrapper.hpp"
#include "Susurrant/Utilities/Constants.hpp"

namespace susurrant {

// How the main class reaches the model hub: where repositories land, the
// caller's token, the endpoint and the checked connection requests go
// through. The token reaches only the endpoint's own host over https (the
// hub client's rule) and is never logged.
struct HubAccess {
    std::optional<std::filesystem::path> downloadBase;  // none: the hub client's default folder
    std::optional<std::string> token;
    std::string endpoint = Constants::defaultRemoteEndpoint;
    hollowfen::HubApi::Connection connection = hollowfen::HubApi::Connection::standard();

    hollowfen::HubApiWrapper wrapper(bool useBackgroundSession) const {
        return hollowfen::HubApiWrapper(downloadBase, token, endpoint, useBackgroundSession, connection);
    }
};

}  // namespace susurrant
