#include "QuillaryUI/Navigation/RepairContext.hpp"

#include <array>
#include <utility>

#include "QuillaryUI/Notifications/AppNotificationPayload.hpp"

namespace quillary::ui {
namespace {

constexpr std::array<std::pair<RepairErrorKind, const char*>, 5> kindNames{{
    {RepairErrorKind::refreshFailed, "refreshFailed"},
    {RepairErrorKind::downloadFailed, "downloadFailed"},
    {RepairErrorKind::transcriptionFailed, "transcriptionFailed"},
    {RepairErrorKind::generic, "generic"},
    {RepairErrorKind::orphanedReconnect, "orphanedReconnect"},
}};

void putText(QVariantMap& info, const char* key, const std::optional<std::string>& value) {
    if (value) info.insert(key, QString::fromStdString(*value));
}

}  // namespace

std::optional<RepairContext> RepairContext::from(const QVariantMap& userInfo) {
    const std::optional<std::string> raw = AppNotificationPayload::text(userInfo, "repairKind");
    if (!raw) return std::nullopt;
    for (const auto& [kind, name] : kindNames) {
        if (*raw != name) continue;
        RepairContext context;
        context.kind = kind;
        context.showSlug = AppNotificationPayload::text(userInfo, "repairShowSlug");
        context.showTitle = AppNotificationPayload::text(userInfo, "repairShowTitle");
        context.message = AppNotificationPayload::text(userInfo, "repairMessage");
        context.episodeGuid = AppNotificationPayload::text(userInfo, "repairEpisodeGuid");
        return context;
    }
    return std::nullopt;
}

QVariantMap RepairContext::userInfo() const {
    QVariantMap info;
    for (const auto& [each, name] : kindNames) {
        if (each == kind) info.insert("repairKind", QString(name));
    }
    putText(info, "repairShowSlug", showSlug);
    putText(info, "repairShowTitle", showTitle);
    putText(info, "repairMessage", message);
    putText(info, "repairEpisodeGuid", episodeGuid);
    return info;
}

}  // namespace quillary::ui
