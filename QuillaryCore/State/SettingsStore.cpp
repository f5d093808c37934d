#include "QuillaryCore/State/SettingsStore.hpp"

#include "Platform/Files/FileError.hpp"
#include "Platform/Files/FileIO.hpp"
#include "Platform/YAML/DecodingError.hpp"
#include "Platform/YAML/Emitter.hpp"
#include "Platform/YAML/Parser.hpp"
#include "QuillaryCore/Diagnostics/Log.hpp"
#include "QuillaryCore/State/FileBackup.hpp"

namespace quillary {
namespace {

namespace fs = std::filesystem;
using platform::yaml::Node;

const char* const kComponent = "Settings";

// The text the file holds now; none when it is missing or unreadable, and
// then there is nothing a backup could keep.
std::optional<std::string> currentText(const fs::path& url) {
    try {
        return platform::files::readFile(url);
    } catch (const platform::files::FileError&) {
        return std::nullopt;
    }
}

// A file that does not load (not YAML, not UTF-8, not a settings mapping)
// may hold what the user wrote by hand.
bool decodes(const std::string& text) {
    try {
        SettingsStore::decode(Settings::migratingLoadLevel(text));
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// Whether the stored text still holds `value` under `key`, so that
// overwriting it would destroy the only copy.
bool stillHolds(const std::optional<Node>& root, std::string_view key, const Node& value) {
    const Node* stored = root && root->isMapping() ? root->find(key) : nullptr;
    return stored != nullptr && *stored == value;
}

bool replacesUnreadableValue(const Settings& settings, const std::string& text) {
    std::optional<Node> root;
    try {
        root = platform::yaml::parse(text);
    } catch (const std::exception&) {
        return false;
    }
    const auto& keywords = settings.unreadableKeywordWatch.node;
    const auto& layouts = settings.unreadableTableLayouts.node;
    bool keywordsReplaced = keywords && !settings.keywordWatch.empty() && stillHolds(root, "keyword_watch", *keywords);
    bool layoutsReplaced = layouts && !settings.tableLayouts.empty() && stillHolds(root, "table_layouts", *layouts);
    return keywordsReplaced || layoutsReplaced;
}

void backUpBeforeReplacing(const fs::path& url, const char* message) {
    fs::path backup = FileBackup::copyAside(url, "unreadable");
    Log::warn(kComponent, message, {{"backup", backup.filename().string()}});
}

void warnAboutUnreadableValues(const Settings& settings) {
    if (settings.unreadableKeywordWatch.node) {
        Log::warn(kComponent, "Settings: value could not be read — kept in the file as it is", {{"key", "keyword_watch"}});
    }
    if (settings.unreadableTableLayouts.node) {
        Log::warn(kComponent, "Settings: value could not be read — kept in the file as it is", {{"key", "table_layouts"}});
    }
}

}  // namespace

Settings SettingsStore::load(const fs::path& url, bool persistDefaultOnMissing) {
    if (!fs::exists(url)) {
        Settings defaults;
        if (persistDefaultOnMissing) {
            try {
                save(defaults, url);
            } catch (const std::exception&) {
                // The defaults serve all the same; the next save tries again.
            }
        }
        return defaults;
    }
    std::string text = platform::files::readFile(url);
    Settings settings = decode(Settings::migratingLoadLevel(text));
    warnAboutUnreadableValues(settings);
    return settings.applyingBackfillSetupCompleted();
}

void SettingsStore::save(const Settings& settings, const fs::path& url) {
    platform::files::createFolders(url.parent_path());
    std::string text = yamlString(settings);
    if (const std::optional<std::string> stored = currentText(url)) {
        if (!decodes(*stored)) {
            backUpBeforeReplacing(url, "Settings: replacing a file that could not be read — backed it up first");
        } else if (replacesUnreadableValue(settings, *stored)) {
            backUpBeforeReplacing(url, "Settings: replacing a value that could not be read — backed the file up first");
        }
    }
    platform::files::writeFileAtomically(url, text);
    Log::info(kComponent, "Settings saved",
              {{"engine", settings.transcriptionEngine}, {"bytes", std::to_string(text.size())}});
}

std::string SettingsStore::yamlString(const Settings& settings) { return platform::yaml::emit(settings.toYAML()); }

Settings SettingsStore::decode(std::string_view text) {
    std::optional<Node> root = platform::yaml::parse(text);
    if (!root) {
        throw platform::yaml::DecodingError(platform::yaml::DecodingError::Kind::dataCorrupted, {},
                                            "The settings file is empty");
    }
    return Settings::fromYAML(*root);
}

}  // namespace quillary
