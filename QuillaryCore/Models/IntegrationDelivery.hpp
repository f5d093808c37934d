#pragma once

#include <optional>
#include <string>

#include "Platform/SQLite/Row.hpp"

namespace quillary {

// One row of `integration_deliveries`: an attempt to deliver an episode to an
// outside integration. `deliveredAt` is ISO 8601 UTC ending in "Z".
struct IntegrationDelivery {
    std::string id;
    std::string integration;
    std::optional<std::string> episodeGuid;
    std::optional<std::string> target;
    std::string status;
    std::optional<std::string> externalRef;
    std::string deliveredAt;
    std::optional<std::string> errorText;

    static IntegrationDelivery fromRow(const platform::sqlite::Row& row);

    bool operator==(const IntegrationDelivery&) const = default;
};

}  // namespace quillary
