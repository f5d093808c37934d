#include "Platform/UserDefaults/UserDefaults.hpp"

#include <optional>

#include <nlohmann/json.hpp>

#include "Platform/Files/FileError.hpp"
#include "Platform/Files/FileIO.hpp"

namespace platform::userdefaults {
namespace {

// Nothing when the file exists but holds no JSON object.
std::optional<nlohmann::json> readObject(const std::filesystem::path& file) {
    std::error_code missing;
    if (!std::filesystem::exists(file, missing)) return nlohmann::json::object();
    try {
        nlohmann::json parsed = nlohmann::json::parse(files::readFile(file));
        if (parsed.is_object()) return parsed;
    } catch (const std::exception&) {
        // Unreadable or not JSON: the same answer as a file holding no object.
    }
    return std::nullopt;
}

// A file that cannot be read is never overwritten, so no other key is lost.
nlohmann::json readObjectForWriting(const std::filesystem::path& file) {
    auto object = readObject(file);
    if (!object) {
        throw files::FileError(files::FileError::Kind::write, file,
                               "the preferences file holds no JSON object; repair or remove it");
    }
    return *object;
}

void writeObject(const std::filesystem::path& file, const nlohmann::json& object) {
    files::createFolders(file.parent_path());
    files::writeFileAtomically(file, object.dump(2) + "\n");
}

}  // namespace

UserDefaults::UserDefaults(std::filesystem::path fileURL) : fileURL_(std::move(fileURL)) {}

std::optional<bool> UserDefaults::boolValue(const std::string& key) const {
    std::lock_guard guard(lock_);
    const nlohmann::json object = readObject(fileURL_).value_or(nlohmann::json::object());
    auto found = object.find(key);
    if (found == object.end() || !found->is_boolean()) return std::nullopt;
    return found->get<bool>();
}

void UserDefaults::setBool(const std::string& key, bool value) {
    std::lock_guard guard(lock_);
    nlohmann::json object = readObjectForWriting(fileURL_);
    object[key] = value;
    writeObject(fileURL_, object);
}

std::optional<std::string> UserDefaults::stringValue(const std::string& key) const {
    std::lock_guard guard(lock_);
    const nlohmann::json object = readObject(fileURL_).value_or(nlohmann::json::object());
    auto found = object.find(key);
    if (found == object.end() || !found->is_string()) return std::nullopt;
    return found->get<std::string>();
}

void UserDefaults::setString(const std::string& key, const std::string& value) {
    std::lock_guard guard(lock_);
    nlohmann::json object = readObjectForWriting(fileURL_);
    object[key] = value;
    writeObject(fileURL_, object);
}

void UserDefaults::setDouble(const std::string& key, double value) {
    std::lock_guard guard(lock_);
    nlohmann::json object = readObjectForWriting(fileURL_);
    object[key] = value;
    writeObject(fileURL_, object);
}

void UserDefaults::remove(const std::string& key) {
    std::lock_guard guard(lock_);
    nlohmann::json object = readObjectForWriting(fileURL_);
    if (object.erase(key) == 0) return;
    writeObject(fileURL_, object);
}

}  // namespace platform::userdefaults
