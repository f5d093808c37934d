#pragma once

#include <QString>

namespace quillary::app {

// Posts to the desktop's notification service (org.freedesktop.Notifications
// on the session bus). The call is sent without waiting for the answer; with
// no session bus or no service the notice is logged and dropped.
class DesktopNotifications {
public:
    static void post(const QString& title, const QString& body);
};

}  // namespace quillary::app
