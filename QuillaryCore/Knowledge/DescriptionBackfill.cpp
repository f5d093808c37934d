#include "QuillaryCore/Knowledge/DescriptionBackfill.hpp"

#include <exception>
#include <vector>

namespace quillary {

DescriptionBackfill::DescriptionBackfill(StateStore store, std::shared_ptr<const DescriptionFetcher> fetcher)
    : store_(std::move(store)), fetcher_(std::move(fetcher)) {}

BackfillResult DescriptionBackfill::run(std::stop_token stop) {
    std::vector<Episode> episodes;
    try {
        episodes = store_.episodes().allEpisodes();
    } catch (const std::exception&) {
        return {};
    }
    BackfillResult result;
    for (const Episode& episode : episodes) {
        if (stop.stop_requested()) break;
        if (episode.description) {
            ++result.skipped;
        } else if (fill(episode, stop) == Outcome::updated) {
            ++result.updated;
        } else {
            ++result.failed;
        }
    }
    return result;
}

DescriptionBackfill::Outcome DescriptionBackfill::fill(const Episode& episode, std::stop_token stop) {
    try {
        const auto description = fetcher_->fetchDescription(episode, stop);
        if (!description) return Outcome::failed;
        return store_.episodes().setEpisodeDescription(episode.guid, *description) ? Outcome::updated : Outcome::failed;
    } catch (const std::exception&) {
        return Outcome::failed;
    }
}

}  // namespace quillary
