#pragma once

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "QuillaryCore/Models/Show.hpp"

// Whether a directory hit is already followed: by its feed URL, or failing
// that by the slug its title would get.
namespace quillary::SubscriptionMatch {

struct Index {
    std::set<std::string> feedURLs;
    std::set<std::string> slugs;
};

// Trimmed and lower-cased, "http://" read as "https://", one trailing "/"
// dropped; nothing else is touched.
std::string normalizeFeedURL(std::string_view url);
Index index(const std::vector<Show>& shows);
bool isSubscribed(std::string_view feedURL, std::string_view title, const Index& index);

}  // namespace quillary::SubscriptionMatch
