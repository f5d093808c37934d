#include "Quillary/App/SingleInstance.hpp"

#include <cstdlib>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QLocalServer>
#include <QLocalSocket>

#include "QuillaryCore/Diagnostics/Log.hpp"

namespace fs = std::filesystem;

namespace quillary::app {
namespace {

constexpr int connectTimeoutMs = 1000;
// A forwarded message is one link; anything longer is not one of ours.
constexpr qint64 maximumLineBytes = 16 * 1024;
constexpr const char* activateMessage = "activate";
constexpr const char* openPrefix = "open ";

// The folder must be this user's alone: created 0700, or refused when it
// exists with another owner or with access for others.
bool privateFolder(const fs::path& folder) {
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return false;
    struct stat info {};
    if (::lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::getuid()) return false;
    if ((info.st_mode & 0077) != 0 && ::chmod(folder.c_str(), 0700) != 0) return false;
    return true;
}

}  // namespace

bool isSameUserPeer(qintptr socketDescriptor) {
    struct ucred credentials {};
    socklen_t length = sizeof(credentials);
    if (::getsockopt(int(socketDescriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0) return false;
    return length == sizeof(credentials) && credentials.uid == ::getuid();
}

SingleInstance::SingleInstance(QObject* parent) : QObject(parent) {}

SingleInstance::~SingleInstance() = default;

std::optional<fs::path> SingleInstance::socketPath() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime == nullptr || *runtime == '\0' || !fs::path(runtime).is_absolute()) return std::nullopt;
    const fs::path folder = fs::path(runtime) / "quillary";
    if (!privateFolder(folder)) return std::nullopt;
    return folder / "instance";
}

bool SingleInstance::forwardToRunningInstance(const std::vector<std::string>& links) {
    const auto path = socketPath();
    if (!path) return false;
    QLocalSocket socket;
    socket.connectToServer(QString::fromStdString(path->string()));
    if (!socket.waitForConnected(connectTimeoutMs)) return false;
    if (!isSameUserPeer(socket.socketDescriptor())) {
        Log::warn("Lifecycle", "AppDelegate: the instance socket belongs to another user — not forwarding");
        return false;
    }
    QByteArray message;
    if (links.empty()) message = QByteArray(activateMessage) + "\n";
    for (const std::string& link : links) message += QByteArray(openPrefix) + QByteArray::fromStdString(link) + "\n";
    socket.write(message);
    socket.flush();
    while (socket.bytesToWrite() > 0 && socket.waitForBytesWritten(connectTimeoutMs)) {
    }
    socket.disconnectFromServer();
    return true;
}

bool SingleInstance::listen() {
    const auto path = socketPath();
    if (!path) {
        Log::warn("Lifecycle", "AppDelegate: no private runtime folder — running without single-instance handover");
        return false;
    }
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    const QString name = QString::fromStdString(path->string());
    // Only reached when no instance answered, so a file there is stale.
    QLocalServer::removeServer(name);
    if (!server_->listen(name)) {
        Log::error("Lifecycle", "AppDelegate: could not listen for later launches",
                   {{"error", server_->errorString().toStdString()}});
        return false;
    }
    connect(server_, &QLocalServer::newConnection, this, &SingleInstance::acceptConnections);
    return true;
}

void SingleInstance::acceptConnections() {
    while (QLocalSocket* peer = server_->nextPendingConnection()) {
        if (!isSameUserPeer(peer->socketDescriptor())) {
            Log::warn("Lifecycle", "AppDelegate: refused a connection from another user");
            peer->abort();
            peer->deleteLater();
            continue;
        }
        connect(peer, &QLocalSocket::readyRead, this, [this, peer] { readMessages(peer); });
        connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
        readMessages(peer);
    }
}

void SingleInstance::readMessages(QLocalSocket* peer) {
    while (peer->canReadLine()) {
        const QByteArray line = peer->readLine(maximumLineBytes).trimmed();
        if (line == activateMessage) {
            emit activationRequested();
        } else if (line.startsWith(openPrefix)) {
            emit linkReceived(QString::fromUtf8(line.mid(int(qstrlen(openPrefix)))));
        }
    }
    if (peer->bytesAvailable() > maximumLineBytes) peer->abort();
}

}  // namespace quillary::app
