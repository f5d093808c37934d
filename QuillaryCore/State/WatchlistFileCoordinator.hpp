#pragma once

#include <filesystem>
#include <functional>
#include <optional>

#include "Platform/Files/FileLock.hpp"
#include "QuillaryCore/State/Watchlist.hpp"

namespace quillary {

// What the body of a read-modify-write hands back: the list to save (none:
// save nothing) and a result for the caller.
template <typename Result>
struct WatchlistChange {
    std::optional<Watchlist> write;
    Result result;
};

// Coordinated access to watchlist.yaml for every program that changes it:
// an advisory lock on "watchlist.yaml.lock" beside the file, shared for a
// read and exclusive for a read-modify-write, so that no two coordinated
// writers interleave their read and their write and no edit is lost. The
// replace step of the save keeps readers that do not coordinate from ever
// seeing half a file. Both operations block the calling thread until the
// lock is granted; call them off the interface thread.
class WatchlistFileCoordinator {
public:
    WatchlistFileCoordinator() = delete;

    static std::filesystem::path lockFileURL(const std::filesystem::path& url);

    // Throws the lock's platform::files::FileError or the load's error.
    static Watchlist read(const std::filesystem::path& url);

    // Loads the list, hands it to `body` and saves what the body returns
    // with the shrink guard in force, all under the exclusive lock. An
    // unreadable file is never handed on and never overwritten. Throws the
    // lock's, the load's, the body's or the save's error (among them
    // Watchlist::WriteError).
    template <typename Result>
    static Result perform(const std::filesystem::path& url,
                          const std::function<WatchlistChange<Result>(const Watchlist&)>& body) {
        return performGuarded<Result>(url, false, body);
    }

    // The same, but a destructive save goes ahead once the fuller file has
    // been copied aside: for a replacement the user asked for in so many
    // words, such as overwriting the list with an imported one.
    template <typename Result>
    static Result performAllowingShrink(const std::filesystem::path& url,
                                        const std::function<WatchlistChange<Result>(const Watchlist&)>& body) {
        return performGuarded<Result>(url, true, body);
    }

private:
    template <typename Result>
    static Result performGuarded(const std::filesystem::path& url, bool allowDrasticShrink,
                                 const std::function<WatchlistChange<Result>(const Watchlist&)>& body) {
        platform::files::FileLock lock = lockFor(url, platform::files::FileLock::Mode::exclusive);
        WatchlistChange<Result> change = body(Watchlist::load(url));
        if (change.write) change.write->saveAtomic(url, allowDrasticShrink);
        return std::move(change.result);
    }

    static platform::files::FileLock lockFor(const std::filesystem::path& url, platform::files::FileLock::Mode mode);
};

}  // namespace quillary
