#include "QuillaryUI/Background/LoginItemService.hpp"

#include <system_error>
#include <unistd.h>

#include "QuillaryCore/Diagnostics/Log.hpp"

namespace quillary::ui {
namespace fs = std::filesystem;
namespace {

constexpr const char* kComponent = "Automation";

fs::path runningExecutable() {
    std::error_code error;
    fs::path path = fs::read_symlink("/proc/self/exe", error);
    return error ? fs::path() : path;
}

}  // namespace

SMAppServiceLoginItem::SMAppServiceLoginItem()
    : SMAppServiceLoginItem(std::string(applicationId), runningExecutable(),
                            platform::loginitem::AutostartEntry::forApplication(applicationId)) {}

SMAppServiceLoginItem::SMAppServiceLoginItem(std::optional<std::string> applicationIdentifier, fs::path executable,
                                             platform::loginitem::AutostartEntry entry)
    : identifier_(std::move(applicationIdentifier)), executable_(std::move(executable)), entry_(std::move(entry)) {}

bool SMAppServiceLoginItem::isEligibleForLoginItem(const std::optional<std::string>& applicationIdentifier,
                                                   const fs::path& executable) {
    if (!applicationIdentifier || applicationIdentifier->empty() || !executable.is_absolute()) return false;
    std::error_code error;
    return fs::is_regular_file(executable, error) && ::access(executable.c_str(), X_OK) == 0;
}

void SMAppServiceLoginItem::registerItem() {
    if (!isEligible()) {
        Log::error(kComponent, "Login item registration REFUSED: this process has no application id or runnable "
                               "executable (id=" +
                                   identifier_.value_or("nil") + " path=" + executable_.string() +
                                   "). An autostart entry must start a program that exists at a fixed path.");
        return;
    }
    entry_.write("Quillary", executable_);
    Log::info(kComponent, "Login item registered");
}

void SMAppServiceLoginItem::unregisterItem() {
    entry_.remove();
    Log::info(kComponent, "Login item unregistered");
}

LoginItemStatus SMAppServiceLoginItem::status() const {
    if (!isEligible()) return LoginItemStatus::notFound;
    switch (entry_.state()) {
        case platform::loginitem::AutostartEntry::State::enabled: return LoginItemStatus::enabled;
        case platform::loginitem::AutostartEntry::State::absent:
        case platform::loginitem::AutostartEntry::State::disabled: return LoginItemStatus::notRegistered;
        case platform::loginitem::AutostartEntry::State::unreadable: return LoginItemStatus::unknown;
    }
    return LoginItemStatus::unknown;
}

}  // namespace quillary::ui
