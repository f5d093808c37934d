#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <QObject>

class QLocalServer;
class QLocalSocket;

namespace quillary::app {

// One running Quillary per user. The first launch listens on a local socket
// in $XDG_RUNTIME_DIR/quillary (a folder of mode 0700 owned by the user); a
// later launch connects, hands over its links of the application's scheme
// and quits. Each side checks the other end's user id (SO_PEERCRED): only
// the same user's process is heard or spoken to.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    explicit SingleInstance(QObject* parent = nullptr);
    ~SingleInstance() override;

    // The socket file's location; none when no private runtime folder can
    // be had (then every launch runs on its own).
    static std::optional<std::filesystem::path> socketPath();

    // True when another instance of this user answered and took the links
    // (an empty list only asks it to come to the front).
    bool forwardToRunningInstance(const std::vector<std::string>& links);
    // Starts listening; false (logged) when the socket cannot be had.
    bool listen();

signals:
    void linkReceived(const QString& link);
    void activationRequested();

private:
    void acceptConnections();
    void readMessages(QLocalSocket* peer);

    QLocalServer* server_ = nullptr;
};

// Whether the process at the other end of a connected local socket runs as
// this process's user.
bool isSameUserPeer(qintptr socketDescriptor);

}  // namespace quillary::app
