#pragma once

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>

namespace platform::userdefaults {

// Per-user key-value preferences kept in one JSON object file. Every call
// reads the file afresh, so two objects on one file see each other's writes;
// writes replace the file atomically. Safe from any thread. An unreadable or
// missing file reads as empty.
class UserDefaults {
public:
    explicit UserDefaults(std::filesystem::path fileURL);

    const std::filesystem::path& fileURL() const { return fileURL_; }

    // None when the key is absent or holds no boolean.
    std::optional<bool> boolValue(const std::string& key) const;
    // Throws platform::files::FileError when the file cannot be written.
    void setBool(const std::string& key, bool value);
    // None when the key is absent or holds no text.
    std::optional<std::string> stringValue(const std::string& key) const;
    // Throws platform::files::FileError when the file cannot be written.
    void setString(const std::string& key, const std::string& value);
    void setDouble(const std::string& key, double value);
    // An absent key changes nothing. Throws platform::files::FileError.
    void remove(const std::string& key);

private:
    std::filesystem::path fileURL_;
    mutable std::mutex lock_;
};

}  // namespace platform::userdefaults
