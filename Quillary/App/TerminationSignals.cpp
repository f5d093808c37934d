#include "Quillary/App/TerminationSignals.hpp"

#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QSocketNotifier>

#include "QuillaryCore/Diagnostics/Log.hpp"

namespace quillary::app {
namespace {

int signalEnds[2] = {-1, -1};

void onSignal(int) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(signalEnds[0], &byte, 1);
}

}  // namespace

TerminationSignals::TerminationSignals(std::function<void()> quit, QObject* parent)
    : QObject(parent), quit_(std::move(quit)) {
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalEnds) != 0) {
        Log::warn("Lifecycle", "AppDelegate: no signal pipe — SIGTERM ends the application without a drain");
        return;
    }
    ::fcntl(signalEnds[0], F_SETFL, O_NONBLOCK);
    notifier_ = new QSocketNotifier(signalEnds[1], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] {
        char byte = 0;
        while (::read(signalEnds[1], &byte, 1) == 1) {
        }
        Log::info("Lifecycle", "AppDelegate: termination signal received — quitting");
        quit_();
    });
    ::fcntl(signalEnds[1], F_SETFL, O_NONBLOCK);
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
}

TerminationSignals::~TerminationSignals() {
    ::signal(SIGTERM, SIG_DFL);
    ::signal(SIGINT, SIG_DFL);
}

}  // namespace quillary::app
