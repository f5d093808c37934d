#include "QuillaryCore/Shows/CreatorAggregator.hpp"

#include <algorithm>
#include <array>
#include <optional>
#include <unordered_map>

#include "Platform/Unicode/CaseMapping.hpp"
#include "Platform/Unicode/Characters.hpp"
#include "Platform/Unicode/Normalization.hpp"
#include "Platform/Unicode/Whitespace.hpp"
#include "QuillaryCore/Models/ShowSourceKind.hpp"

namespace quillary {
namespace {

using platform::unicode::isBlank;
using platform::unicode::trimmingWhitespace;

// Tried in this order; the first that matches is the only one removed.
constexpr std::array<std::string_view, 10> kPlatformEndings = {
    "(youtube channel)", "youtube channel", "(instagram)", "instagram", "(youtube)",
    "youtube",           "(podcast)",       "podcast",     "(ig)",      "(yt)"};

// Creator, else author, else title; blank texts do not count.
std::string showKey(const Show& show) {
    if (show.creator && !isBlank(*show.creator)) return CreatorAggregator::normalisedKey(trimmingWhitespace(*show.creator));
    if (show.author && !isBlank(*show.author)) return CreatorAggregator::normalisedKey(trimmingWhitespace(*show.author));
    return CreatorAggregator::normalisedKey(show.title);
}

std::string displayName(const std::vector<CreatorAggregatorShow>& group) {
    for (const auto& show : group) {
        if (show.creator && !isBlank(*show.creator)) return *show.creator;
    }
    for (const auto& show : group) {
        if (!isBlank(show.author)) return show.author;
    }
    // By user-perceived characters; the first of equally short titles wins.
    const CreatorAggregatorShow* shortest = &group.front();
    std::size_t shortestLength = platform::unicode::graphemeCount(shortest->title);
    for (const auto& show : group) {
        const std::size_t length = platform::unicode::graphemeCount(show.title);
        if (length < shortestLength) {
            shortest = &show;
            shortestLength = length;
        }
    }
    return shortest->title;
}

// NFC code-point order; an empty date sorts last.
bool newerDate(const CreatorAggregatorEpisode& a, const CreatorAggregatorEpisode& b) {
    if (a.pubDate.empty() || b.pubDate.empty()) return !a.pubDate.empty() && b.pubDate.empty();
    return platform::unicode::nfc(a.pubDate) > platform::unicode::nfc(b.pubDate);
}

AggregatedCreator creator(const std::string& id, const std::vector<CreatorAggregatorShow>& group, std::size_t limit) {
    AggregatedCreator person{id, displayName(group), {}, 0, {}};
    for (const auto& show : group) {
        person.showsBySource.try_emplace(platform::unicode::lowercased(show.source), show);
        person.totalEpisodeCount += show.episodeCount;
        person.recentItems.insert(person.recentItems.end(), show.recentEpisodes.begin(), show.recentEpisodes.end());
    }
    std::stable_sort(person.recentItems.begin(), person.recentItems.end(), newerDate);
    if (person.recentItems.size() > limit) person.recentItems.resize(limit);
    return person;
}

std::vector<std::string> words(const std::string& normalisedKey) {
    std::vector<std::string> pieces;
    std::string_view rest = normalisedKey;
    while (!rest.empty()) {
        const std::size_t space = rest.find(' ');
        pieces.emplace_back(rest.substr(0, space));
        rest = space == std::string_view::npos ? std::string_view() : rest.substr(space + 1);
    }
    return pieces;
}

// The shorter list (the channel's on a tie) is the other's first words.
bool startAlike(const std::vector<std::string>& channel, const std::vector<std::string>& show) {
    const auto& shorter = show.size() < channel.size() ? show : channel;
    const auto& longer = show.size() < channel.size() ? channel : show;
    return std::equal(shorter.begin(), shorter.end(), longer.begin());
}

}  // namespace

std::string CreatorAggregator::strippedTitle(std::string_view name) {
    const std::string trimmed = trimmingWhitespace(name);
    const std::string lower = platform::unicode::lowercased(trimmed);
    for (std::string_view ending : kPlatformEndings) {
        if (!lower.ends_with(ending)) continue;
        // The endings are ASCII, so they are as many characters long as bytes;
        // the cut counts characters of the text as written.
        std::u32string scalars = platform::unicode::scalars(trimmed);
        scalars.resize(scalars.size() - std::min(scalars.size(), ending.size()));
        return trimmingWhitespace(platform::unicode::utf8(scalars));
    }
    return trimmed;
}

std::string CreatorAggregator::normalise(std::string_view text) {
    // Folding first lets the marks that folding leaves ("İ" gives "i" and a
    // combining dot) go with the others.
    const std::string folded = platform::unicode::lowercased(
        platform::unicode::foldDiacritics(platform::unicode::caseFolded(text)));
    std::string joined;
    for (const std::string& piece : platform::unicode::splitAtBlanks(folded)) {
        if (piece.empty()) continue;
        if (!joined.empty()) joined += ' ';
        joined += piece;
    }
    return joined;
}

std::string CreatorAggregator::normalisedKey(std::string_view name) { return normalise(strippedTitle(name)); }

std::string CreatorAggregator::normalisedKey(const CreatorAggregatorShow& show) {
    if (show.creator && !isBlank(*show.creator)) return normalisedKey(trimmingWhitespace(*show.creator));
    if (!isBlank(show.author)) return normalisedKey(trimmingWhitespace(show.author));
    return normalisedKey(show.title);
}

std::vector<Show> CreatorAggregator::matchingShows(std::string_view channelName, const std::vector<Show>& shows) {
    const std::string channelKey = normalisedKey(trimmingWhitespace(channelName));
    if (channelKey.empty()) return {};
    const std::vector<std::string> channelWords = words(channelKey);

    std::vector<Show> matches;
    for (const Show& show : shows) {
        if (showSourceKindFromRawValue(platform::unicode::lowercased(show.source)) == ShowSourceKind::youtube) continue;
        const std::string candidate = showKey(show);
        if (candidate.empty()) continue;
        if (candidate == channelKey || startAlike(channelWords, words(candidate))) matches.push_back(show);
    }
    return matches;
}

std::vector<AggregatedCreator> CreatorAggregator::aggregate(const std::vector<CreatorAggregatorShow>& shows,
                                                            std::size_t recentItemsLimit) {
    std::vector<std::string> keys;
    std::unordered_map<std::string, std::size_t> positionByKey;
    std::vector<std::vector<CreatorAggregatorShow>> groups;
    for (const auto& show : shows) {
        const std::string showKeyText = normalisedKey(show);
        const auto [found, added] = positionByKey.try_emplace(showKeyText, groups.size());
        if (added) {
            keys.push_back(showKeyText);
            groups.emplace_back();
        }
        groups[found->second].push_back(show);
    }
    std::vector<AggregatedCreator> people;
    for (std::size_t i = 0; i < groups.size(); ++i) people.push_back(creator(keys[i], groups[i], recentItemsLimit));
    std::stable_sort(people.begin(), people.end(), [](const AggregatedCreator& a, const AggregatedCreator& b) {
        if (a.totalEpisodeCount != b.totalEpisodeCount) return a.totalEpisodeCount > b.totalEpisodeCount;
        return platform::unicode::nfc(a.displayName) < platform::unicode::nfc(b.displayName);
    });
    return people;
}

std::vector<AggregatedCreator> CreatorAggregator::allCreators(const std::vector<CreatorAggregatorShow>& shows,
                                                              std::size_t recentItemsLimit) {
    return aggregate(shows, recentItemsLimit);
}

std::optional<AggregatedCreator> CreatorAggregator::topCreator(const std::vector<CreatorAggregatorShow>& shows,
                                                               std::size_t recentItemsLimit) {
    std::vector<AggregatedCreator> people = aggregate(shows, recentItemsLimit);
    if (people.empty()) return std::nullopt;
    return std::move(people.front());
}

}  // namespace quillary
