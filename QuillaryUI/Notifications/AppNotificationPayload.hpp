#pragma once

#include <optional>
#include <string>
#include <vector>

#include <QVariant>
#include <QVariantMap>

// Reading a notification's user info: a value counts only when it has the
// expected type; anything else, like a missing key, is absent.
namespace quillary::ui::AppNotificationPayload {

std::optional<std::string> text(const QVariantMap& userInfo, const char* key);
// A list of texts (a QStringList, or a list whose every item is a text);
// empty for anything else, a single text included.
std::vector<std::string> texts(const QVariantMap& userInfo, const char* key);
std::optional<std::string> objectText(const QVariant& object);

// A value of one of the program's own types, carried as itself.
template <typename T>
std::optional<T> value(const QVariant& carried) {
    if (carried.metaType() != QMetaType::fromType<T>()) return std::nullopt;
    return carried.value<T>();
}

template <typename T>
std::optional<T> value(const QVariantMap& userInfo, const char* key) {
    return value<T>(userInfo.value(key));
}

template <typename T>
QVariant carry(const T& item) {
    return QVariant::fromValue(item);
}

QStringList textList(const std::vector<std::string>& items);

}  // namespace quillary::ui::AppNotificationPayload
