#include "QuillaryUI/Notifications/AppNotificationPayload.hpp"

namespace quillary::ui::AppNotificationPayload {

std::optional<std::string> text(const QVariantMap& userInfo, const char* key) {
    return objectText(userInfo.value(key));
}

std::vector<std::string> texts(const QVariantMap& userInfo, const char* key) {
    const QVariant carried = userInfo.value(key);
    std::vector<std::string> items;
    if (carried.metaType() == QMetaType::fromType<QStringList>()) {
        for (const QString& item : carried.toStringList()) items.push_back(item.toStdString());
        return items;
    }
    if (carried.metaType() != QMetaType::fromType<QVariantList>()) return items;
    for (const QVariant& item : carried.toList()) {
        const std::optional<std::string> one = objectText(item);
        if (!one) return {};
        items.push_back(*one);
    }
    return items;
}

std::optional<std::string> objectText(const QVariant& object) {
    if (object.metaType() != QMetaType::fromType<QString>()) return std::nullopt;
    return object.toString().toStdString();
}

QStringList textList(const std::vector<std::string>& items) {
    QStringList list;
    for (const std::string& item : items) list.push_back(QString::fromStdString(item));
    return list;
}

}  // namespace quillary::ui::AppNotificationPayload
