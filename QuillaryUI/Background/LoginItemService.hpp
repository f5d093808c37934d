#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "Platform/LoginItem/AutostartEntry.hpp"

namespace quillary::ui {

enum class LoginItemStatus { enabled, notRegistered, requiresApproval, notFound, unknown };

// Opening the application at login, for background mode. Called on the
// interface thread; the operations touch one small file.
class LoginItemService {
public:
    virtual ~LoginItemService() = default;
    // Throws the system's error when the entry cannot be written.
    virtual void registerItem() = 0;
    virtual void unregisterItem() = 0;
    virtual LoginItemStatus status() const = 0;
};

// The desktop session's login item: an XDG autostart entry that starts this
// program's own executable.
class SMAppServiceLoginItem : public LoginItemService {
public:
    static constexpr const char* applicationId = "quillary";

    // This process: the running executable and the application's entry.
    SMAppServiceLoginItem();
    SMAppServiceLoginItem(std::optional<std::string> applicationIdentifier, std::filesystem::path executable,
                          platform::loginitem::AutostartEntry entry);

    // An identifier that is present and not empty, and an absolute path to an
    // existing executable file.
    static bool isEligibleForLoginItem(const std::optional<std::string>& applicationIdentifier,
                                       const std::filesystem::path& executable);
    bool isEligible() const { return isEligibleForLoginItem(identifier_, executable_); }

    // Refused (logged, no error) for an ineligible process.
    void registerItem() override;
    void unregisterItem() override;
    // notFound for an ineligible process, without looking at the entry.
    LoginItemStatus status() const override;

private:
    std::optional<std::string> identifier_;
    std::filesystem::path executable_;
    platform::loginitem::AutostartEntry entry_;
};

// The in-memory twin for tests and galleries.
class MockLoginItemService : public LoginItemService {
public:
    void registerItem() override {
        ++registerCount;
        statusToReturn = LoginItemStatus::enabled;
    }
    void unregisterItem() override {
        ++unregisterCount;
        statusToReturn = LoginItemStatus::notRegistered;
    }
    LoginItemStatus status() const override { return statusToReturn; }

    int registerCount = 0;
    int unregisterCount = 0;
    LoginItemStatus statusToReturn = LoginItemStatus::notRegistered;
};

}  // namespace quillary::ui
