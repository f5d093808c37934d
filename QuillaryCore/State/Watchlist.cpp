#include "QuillaryCore/State/Watchlist.hpp"

#include <chrono>
#include <map>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "Platform/Files/FileError.hpp"
#include "Platform/Files/FileIO.hpp"
#include "Platform/Identifiers/UUID.hpp"
#include "Platform/Unicode/Whitespace.hpp"
#include "Platform/YAML/DecodingError.hpp"
#include "Platform/YAML/Emitter.hpp"
#include "Platform/YAML/KeyedReader.hpp"
#include "Platform/YAML/Parser.hpp"
#include "QuillaryCore/Diagnostics/Log.hpp"
#include "QuillaryCore/Diagnostics/LogRedaction.hpp"

namespace quillary {
namespace {

namespace fs = std::filesystem;
using platform::yaml::Node;

const char* const kComponent = "Watchlist";

std::string describeWriteError(Watchlist::WriteError::Kind kind, const std::string& reason,
                               const std::optional<std::string>& backup) {
    if (kind == Watchlist::WriteError::Kind::unreadableFileNotBackedUp) {
        return fmt::format("The followed-shows file could not be read and could not be backed up, so it was not "
                           "replaced: {}. Check the data folder's free space and permissions.",
                           reason);
    }
    return fmt::format("The followed-shows file was not changed: the change would remove too much ({}). A copy of "
                       "the file was kept as {}.",
                       reason, backup.value_or("a backup beside it"));
}

std::int64_t secondsSince1970() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

fs::path backupPath(const fs::path& url, std::string_view label) {
    return url.parent_path() / fmt::format("{}.{}-{}.bak", url.stem().string(), label, secondsSince1970());
}

// A file we cannot decode is copied aside before anything replaces it, so
// that nothing the user wrote by hand is lost. Throws when the copy fails.
void backUpUnreadableFile(const fs::path& url, const std::exception& loadError) {
    fs::path backup = backupPath(url, "unreadable");
    std::error_code error;
    fs::copy_file(url, backup, fs::copy_options::skip_existing, error);
    if (error) {
        throw Watchlist::WriteError(Watchlist::WriteError::Kind::unreadableFileNotBackedUp, error.message(),
                                    std::nullopt);
    }
    Log::warn(kComponent, "Watchlist: replacing a file that could not be read — backed it up first",
              {{"error", LogRedaction::errorLogText(loadError)}, {"backup", backup.filename().string()}});
}

}  // namespace

Watchlist::WriteError::WriteError(Kind kind, std::string reason, std::optional<std::string> backup)
    : platform::Error(describeWriteError(kind, reason, backup)),
      kind_(kind),
      reason_(std::move(reason)),
      backup_(std::move(backup)) {}

std::string Watchlist::WriteError::logDescription() const {
    const char* name = kind_ == Kind::refusedDestructiveWrite ? "refusedDestructiveWrite" : "unreadableFileNotBackedUp";
    return fmt::format("{}(\"{}\", backup: {})", name, reason_, backup_.value_or("none"));
}

bool Watchlist::WriteError::operator==(const WriteError& other) const {
    return kind_ == other.kind_ && reason_ == other.reason_ && backup_ == other.backup_;
}

Watchlist Watchlist::load(const fs::path& url) {
    if (!fs::exists(url)) return Watchlist{};
    std::optional<Node> root = platform::yaml::parse(platform::files::readFile(url));
    if (!root) {
        throw platform::yaml::DecodingError(platform::yaml::DecodingError::Kind::dataCorrupted, {},
                                            "The followed-shows file is empty");
    }
    platform::yaml::KeyedReader reader(*root, {});
    platform::yaml::CodingPath path = reader.pathTo("shows");
    const auto& entries = platform::yaml::readSequence(reader.requiredValue("shows"), path);
    Watchlist watchlist;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        watchlist.shows.push_back(Show::fromYAML(entries[i], platform::yaml::indexPath(path, i)));
    }
    return watchlist;
}

std::vector<std::string> Watchlist::pausedSlugs(const fs::path& url) {
    std::vector<std::string> paused;
    try {
        for (const Show& show : load(url).shows) {
            if (show.isPaused()) paused.push_back(show.slug);
        }
    } catch (const std::exception&) {
        return {};
    }
    return paused;
}

void Watchlist::saveAtomic(const fs::path& url, bool allowDrasticShrink) const {
    guardDestructiveWrite(url, allowDrasticShrink);
    platform::files::createFolders(url.parent_path());
    fs::path temporary = url.parent_path() / (platform::identifiers::newUUIDString() + ".tmp");
    std::string text = yamlString();
    try {
        platform::files::writeFile(temporary, text);
        platform::files::replaceFile(url, temporary);
    } catch (...) {
        std::error_code ignored;
        fs::remove(temporary, ignored);
        throw;
    }
}

void Watchlist::save(const fs::path& url, bool allowDrasticShrink) const {
    guardDestructiveWrite(url, allowDrasticShrink);
    platform::files::createFolders(url.parent_path());
    platform::files::writeFile(url, yamlString());
}

std::string Watchlist::yamlString() const {
    Node list = Node::sequence();
    for (const Show& show : shows) list.append(show.toYAML());
    Node root = Node::mapping();
    root.set("shows", std::move(list));
    return platform::yaml::emit(root);
}

bool Watchlist::isDrasticShrink(std::size_t onDisk, std::size_t newCount) {
    return onDisk >= 4 && newCount < onDisk && onDisk - newCount >= 3 && 2 * newCount < onDisk;
}

std::vector<std::string> Watchlist::artworkBlankedSlugs(const std::vector<Show>& onDisk,
                                                        const std::vector<Show>& newShows) {
    std::map<std::string, const Show*> bySlug;
    for (const Show& show : newShows) bySlug.emplace(show.slug, &show);  // the first of a slug wins
    std::vector<std::string> slugs;
    for (const Show& old : onDisk) {
        if (platform::unicode::isBlank(old.artworkUrl)) continue;
        auto found = bySlug.find(old.slug);
        if (found != bySlug.end() && platform::unicode::isBlank(found->second->artworkUrl)) slugs.push_back(old.slug);
    }
    return slugs;
}

std::optional<std::string> Watchlist::destructiveWriteReason(const Watchlist& onDisk) const {
    std::size_t before = onDisk.shows.size();
    if (isDrasticShrink(before, shows.size())) {
        return fmt::format("drastic shrink {}\u2192{} shows", before, shows.size());
    }
    std::vector<std::string> blanked = artworkBlankedSlugs(onDisk.shows, shows);
    if (blanked.empty()) return std::nullopt;
    std::vector<std::string> named(blanked.begin(), blanked.begin() + std::min<std::size_t>(5, blanked.size()));
    return fmt::format("would blank artwork on {} surviving show(s): {}", blanked.size(), fmt::join(named, ","));
}

void Watchlist::guardDestructiveWrite(const fs::path& url, bool allow) const {
    Watchlist onDisk;
    try {
        onDisk = load(url);
    } catch (const platform::files::FileError&) {
        return;  // nothing readable to protect or compare with
    } catch (const std::exception& error) {
        backUpUnreadableFile(url, error);
        return;
    }
    std::optional<std::string> reason = destructiveWriteReason(onDisk);
    if (!reason) return;

    fs::path backup = backupPath(url, "pre-shrink");
    std::error_code ignored;  // a backup of the same second already holds the fuller file
    fs::copy_file(url, backup, fs::copy_options::none, ignored);
    std::string backupName = backup.filename().string();
    if (allow) {
        Log::warn(kComponent, "Watchlist: destructive write allowed by caller — backed the fuller file up first",
                  {{"reason", *reason}, {"backup", backupName}});
        return;
    }
    Log::error(kComponent, "Watchlist: REFUSING destructive write — backed the fuller file up, not overwriting",
               {{"reason", *reason},
                {"onDiskShows", std::to_string(onDisk.shows.size())},
                {"newShows", std::to_string(shows.size())},
                {"backup", backupName}});
    throw WriteError(WriteError::Kind::refusedDestructiveWrite, *reason, backupName);
}

}  // namespace quillary
