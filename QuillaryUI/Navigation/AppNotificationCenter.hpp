#pragma once

#include <QObject>
#include <QString>
#include <QVariantMap>

namespace quillary::ui {

// The process's own notification centre: menus, the application delegate
// and the screens ask the main window to navigate or act by name
// ("quillary.navigateToTab" with {"tab": "Add"} …). Main thread; a post
// reaches every observer before it returns.
class AppNotificationCenter : public QObject {
    Q_OBJECT
public:
    static AppNotificationCenter& shared();

    void post(const QString& name, const QVariantMap& userInfo = {});

signals:
    void posted(const QString& name, const QVariantMap& userInfo);

private:
    AppNotificationCenter() = default;
};

}  // namespace quillary::ui
