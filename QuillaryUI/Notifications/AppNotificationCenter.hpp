#pragma once

#include <QObject>
#include <QString>
#include <QVariantMap>

namespace quillary::ui {

// The process's app-internal notifications ("quillary.showError",
// "quillary.queueCommand" …), by which menus, background coordinators and
// screens ask the main window to show or do something. Lives on the
// interface thread; posting from another thread is queued there.
class AppNotificationCenter : public QObject {
    Q_OBJECT
public:
    static AppNotificationCenter& shared();

    void post(const QString& name, const QVariantMap& userInfo);

signals:
    void posted(const QString& name, const QVariantMap& userInfo);

private:
    AppNotificationCenter() = default;
};

inline constexpr const char* showErrorNotification = "quillary.showError";
inline constexpr const char* queueCommandNotification = "quillary.queueCommand";

}  // namespace quillary::ui
