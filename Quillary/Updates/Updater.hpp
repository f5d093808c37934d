#pragma once

#include <optional>
#include <string>

namespace quillary::app {

// The application-update mechanism as the rest of the program sees it.
// Everything it wants to show goes through QuillaryUpdaterDriver.
class Updater {
public:
    virtual ~Updater() = default;
    // Whether this build can update itself at all.
    virtual bool isUpdateCapable() const = 0;
    virtual void setAutomaticChecks(bool on) = 0;
    virtual void setAutomaticDownloads(bool on) = 0;
    virtual void setCheckInterval(double seconds) = 0;
    // None on success, else what went wrong.
    virtual std::optional<std::string> start() = 0;
    virtual bool canCheckForUpdates() const = 0;
    virtual void checkForUpdates() = 0;
};

// A Linux program is updated by its package manager: this updater never
// downloads or installs anything. The release check of the core still tells
// the user when a newer version is out.
class PackageManagedUpdater : public Updater {
public:
    bool isUpdateCapable() const override { return false; }
    void setAutomaticChecks(bool) override {}
    void setAutomaticDownloads(bool) override {}
    void setCheckInterval(double) override {}
    std::optional<std::string> start() override { return std::string("not update-capable"); }
    bool canCheckForUpdates() const override { return false; }
    void checkForUpdates() override {}
};

}  // namespace quillary::app
