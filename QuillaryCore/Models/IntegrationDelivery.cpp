#include "QuillaryCore/Models/IntegrationDelivery.hpp"

namespace quillary {

IntegrationDelivery IntegrationDelivery::fromRow(const platform::sqlite::Row& row) {
    return {
        .id = row.text("id"),
        .integration = row.text("integration"),
        .episodeGuid = row.optionalText("episode_guid"),
        .target = row.optionalText("target"),
        .status = row.text("status"),
        .externalRef = row.optionalText("external_ref"),
        .deliveredAt = row.text("delivered_at"),
        .errorText = row.optionalText("error_text"),
    };
}

}  // namespace quillary
