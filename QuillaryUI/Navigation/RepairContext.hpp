#pragma once

#include <optional>
#include <string>

#include <QVariantMap>

namespace quillary::ui {

enum class RepairErrorKind { refreshFailed, downloadFailed, transcriptionFailed, generic, orphanedReconnect };

// What the repair tool card works on; travels as the texts of
// "quillary.openRepairTool".
struct RepairContext {
    RepairErrorKind kind = RepairErrorKind::generic;
    std::optional<std::string> showSlug;
    std::optional<std::string> showTitle;
    std::optional<std::string> message;
    std::optional<std::string> episodeGuid;

    // None when "repairKind" is missing or not a kind's raw value.
    static std::optional<RepairContext> from(const QVariantMap& userInfo);
    QVariantMap userInfo() const;

    bool operator==(const RepairContext&) const = default;
};

}  // namespace quillary::ui
