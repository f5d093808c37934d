#pragma once

#include <optional>
#include <string>
#include <vector>

#include "QuillaryCore/Models/IntegrationDelivery.hpp"
#include "QuillaryCore/State/LibraryDatabase.hpp"

namespace quillary {

// The integration deliveries, table `integration_deliveries`.
class DeliveryRepository {
public:
    explicit DeliveryRepository(LibraryDatabase database) : database_(std::move(database)) {}

    void recordDelivery(const std::string& integration, const std::optional<std::string>& episodeGuid,
                        const std::optional<std::string>& target, const std::string& status,
                        const std::optional<std::string>& externalRef, const std::optional<std::string>& errorText);
    std::optional<IntegrationDelivery> lastDelivery(const std::string& integration, const std::string& episodeGuid);
    std::vector<IntegrationDelivery> deliveries(const std::string& episodeGuid);

private:
    platform::sqlite::DatabaseQueue& queue() const { return database_.queue(); }

    LibraryDatabase database_;
};

}  // namespace quillary
