#include "QuillaryCore/Shows/AggregatedCreator.hpp"

#include "QuillaryCore/Ingest/ShowDisplay.hpp"
#include "QuillaryCore/Models/Show.hpp"

namespace quillary {

std::optional<std::string> CreatorAggregatorShow::displayHandle() const {
    Show show;
    show.slug = slug;
    show.title = title;
    show.rss = rss;
    show.source = source;
    if (!author.empty()) show.author = author;
    return quillary::displayHandle(show);  // qualified: this member hides the free function
}

const CreatorAggregatorShow* AggregatedCreator::show(const std::string& source) const {
    const auto found = showsBySource.find(source);
    return found == showsBySource.end() ? nullptr : &found->second;
}

}  // namespace quillary
