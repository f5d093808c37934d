#pragma once

#include <string>

#include "Platform/Errors/Error.hpp"

namespace hollowfen {

// What the model-hub client could not do.
class HubError : public platform::Error {
public:
    enum class Kind {
        unsafePath,              // a repository id or listed path that would leave the local copy
        insecureEndpoint,        // the hub or a redirect is not reached over https
        authorizationRequired,   // the hub answered 401 or 403
        fileNotFound,            // the hub answered 404
        httpStatus,              // any other error status
        invalidResponse,         // a listing that is not the hub's JSON, a body that breaks its bounds
        offline,                 // offline, and the local copy is missing or damaged
        fileSystem,              // the local copy could not be written
        configurationMissing,    // a required configuration file is absent
    };

    HubError(Kind kind, const std::string& message) : Error(message), kind_(kind) {}
    Kind kind() const { return kind_; }

private:
    Kind kind_;
};

}  // namespace hollowfen
