#include "QuillaryUI/Navigation/AppNotificationCenter.hpp"

namespace quillary::ui {

AppNotificationCenter& AppNotificationCenter::shared() {
    static AppNotificationCenter* centre = new AppNotificationCenter();
    return *centre;
}

void AppNotificationCenter::post(const QString& name, const QVariantMap& userInfo) { emit posted(name, userInfo); }

}  // namespace quillary::ui
