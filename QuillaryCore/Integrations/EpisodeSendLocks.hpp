#pragma once

#include <condition_variable>
#include <mutex>
#include <set>
#include <string>

namespace quillary {

// One lock per episode guid, so that a send runs its dedupe check, its
// page request and its delivery row as one step: two overlapping sends of
// one episode make one page, the second finding the first's "ok" row.
// Sends of different episodes do not wait for each other.
class EpisodeSendLocks {
public:
    // Holds the guid's lock from construction until it goes away.
    class Held {
    public:
        Held(EpisodeSendLocks& locks, std::string guid);
        ~Held();
        Held(const Held&) = delete;
        Held& operator=(const Held&) = delete;

    private:
        EpisodeSendLocks& locks_;
        std::string guid_;
    };

    // The process's one set, shared by every sender.
    static EpisodeSendLocks& shared();

private:
    void acquire(const std::string& guid);
    void release(const std::string& guid);

    std::mutex lock_;
    std::condition_variable released_;
    std::set<std::string> busy_;
};

}  // namespace quillary
