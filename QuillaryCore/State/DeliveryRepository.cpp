// Deliveries of episodes to outside integrations (integration_deliveries).
#include "QuillaryCore/State/DeliveryRepository.hpp"
#include "Platform/Identifiers/UUID.hpp"
#include "QuillaryCore/Text/TimeText.hpp"

namespace quillary {
namespace {

using platform::sqlite::Connection;
using platform::sqlite::Row;
using platform::sqlite::toValue;
using platform::sqlite::Value;

}  // namespace

void DeliveryRepository::recordDelivery(const std::string& integration, const std::optional<std::string>& episodeGuid,
                                        const std::optional<std::string>& target, const std::string& status,
                                        const std::optional<std::string>& externalRef,
                                        const std::optional<std::string>& errorText) {
    const std::string id = platform::identifiers::newUUIDString();
    // The one time in the database that ends in Z rather than +00:00.
    const std::string deliveredAt = TimeText::utcSeconds(std::chrono::system_clock::now());
    queue().write([&](Connection& db) {
        db.execute(
            "INSERT INTO integration_deliveries "
            "(id, integration, episode_guid, target, status, external_ref, delivered_at, error_text) "
            "VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
            {Value(id), Value(integration), toValue(episodeGuid), toValue(target), Value(status), toValue(externalRef),
             Value(deliveredAt), toValue(errorText)});
    });
}

std::optional<IntegrationDelivery> DeliveryRepository::lastDelivery(const std::string& integration,
                                                                    const std::string& episodeGuid) {
    // Times have whole seconds: of two rows in one second the later insert
    // is the newer.
    return queue().read([&](Connection& db) -> std::optional<IntegrationDelivery> {
        auto row = db.queryOne(
            "SELECT * FROM integration_deliveries WHERE integration = ? AND episode_guid = ? "
            "ORDER BY delivered_at DESC, rowid DESC LIMIT 1",
            {Value(integration), Value(episodeGuid)});
        if (!row) return std::nullopt;
        return IntegrationDelivery::fromRow(*row);
    });
}

std::vector<IntegrationDelivery> DeliveryRepository::deliveries(const std::string& episodeGuid) {
    return queue().read([&](Connection& db) {
        std::vector<IntegrationDelivery> found;
        for (const Row& row :
             db.query("SELECT * FROM integration_deliveries WHERE episode_guid = ?", {Value(episodeGuid)})) {
            found.push_back(IntegrationDelivery::fromRow(row));
        }
        return found;
    });
}

}  // namespace quillary
