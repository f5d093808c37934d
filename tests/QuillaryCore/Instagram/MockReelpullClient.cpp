#include "tests/QuillaryCore/Instagram/MockReelpullClient.hpp"

#include "Platform/Files/FileIO.hpp"

namespace quillary {

MockReelpullClient MockReelpullClient::fromJSONData(std::string_view jsonData) {
    nlohmann::json document = nlohmann::json::parse(jsonData, nullptr, false);
    if (document.is_discarded()) throw ReelpullItemDecodingError("The downloader items are not valid JSON");
    if (!document.is_array()) throw ReelpullItemDecodingError("The downloader items must be a JSON array");
    std::vector<ReelpullItem> items;
    for (const nlohmann::json& entry : document) items.push_back(ReelpullItem::fromJSON(entry));
    return MockReelpullClient(std::move(items));
}

MockReelpullClient MockReelpullClient::fromFixture(const std::filesystem::path& fixture) {
    return fromJSONData(platform::files::readFile(fixture));
}

std::vector<ReelpullItem> MockReelpullClient::enumerate(const std::string&, std::stop_token) const { return items_; }

}  // namespace quillary
