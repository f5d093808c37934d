#pragma once

#include <functional>

#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include "QuillaryUI/Notifications/AppNotificationNames.hpp"

namespace quillary::ui {

// The process's app-internal notifications ("quillary.showError",
// "quillary.queueCommand" …), by which menus, background coordinators and
// screens ask the main window to show or do something. A notification is a
// name, a user info keyed by short texts and an optional object (a link).
// Values of the program's own types travel as themselves in a QVariant, so
// a receiver can tell a route from its name written as text. Receivers run
// on the interface thread; posting from another thread is queued there.
class AppNotificationCenter : public QObject {
    Q_OBJECT
public:
    static AppNotificationCenter& shared();

    // A center of its own, for a component or a test that must not hear
    // the process's traffic. Lives on the calling thread.
    explicit AppNotificationCenter(QObject* parent = nullptr);

    void post(const QString& name, const QVariantMap& userInfo = {}, const QVariant& object = {});
    // Posts once the work already queued on the interface thread has run:
    // a request to a screen that the current pass is only about to create.
    void postNextTurn(const QString& name, const QVariantMap& userInfo = {}, const QVariant& object = {});

    // Runs the task on the interface loop's next turn (a zero-time timer),
    // unless the context has gone away by then.
    static void nextTurn(QObject* context, std::function<void()> task);

signals:
    void posted(const QString& name, const QVariantMap& userInfo, const QVariant& object);
};

}  // namespace quillary::ui
