#pragma once

#include <cstdint>
#include <memory>
#include <stop_token>

#include "QuillaryCore/Knowledge/DescriptionFetcher.hpp"
#include "QuillaryCore/State/StateStore.hpp"

namespace quillary {

struct BackfillResult {
    std::int64_t skipped = 0;  // already had a description, even an empty one
    std::int64_t updated = 0;
    std::int64_t failed = 0;   // none found, the fetch failed or the write failed
    bool operator==(const BackfillResult&) const = default;
};

// Fills the description of every episode that has none, one episode after
// another, from the fetcher's source.
class DescriptionBackfill {
public:
    DescriptionBackfill(StateStore store, std::shared_ptr<const DescriptionFetcher> fetcher);

    // Never throws: each episode's failure is counted and the run goes on.
    // An unreadable episode list gives all counts zero. A stop request ends
    // the run before the next episode, with the counts so far. Blocks.
    BackfillResult run(std::stop_token stop = {});

private:
    enum class Outcome { updated, failed };
    Outcome fill(const Episode& episode, std::stop_token stop);

    StateStore store_;
    std::shared_ptr<const DescriptionFetcher> fetcher_;
};

}  // namespace quillary
