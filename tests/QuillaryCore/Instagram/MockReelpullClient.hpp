#pragma once

#include <filesystem>
#include <string_view>
#include <vector>

#include "QuillaryCore/Instagram/ReelpullClient.hpp"

namespace quillary {

// The downloader's in-memory twin: lists the same items for every profile
// and never fails, for tests whose listing must not start a process.
class MockReelpullClient : public ReelpullClient {
public:
    explicit MockReelpullClient(std::vector<ReelpullItem> items) : items_(std::move(items)) {}

    // A JSON array of items in their JSON form. Throws ReelpullItemDecodingError.
    static MockReelpullClient fromJSONData(std::string_view jsonData);
    // The same, read from a file. Also throws platform::files::FileError.
    static MockReelpullClient fromFixture(const std::filesystem::path& fixture);

    const std::vector<ReelpullItem>& items() const { return items_; }

    std::vector<ReelpullItem> enumerate(const std::string& profile, std::stop_token stop = {}) const override;

private:
    std::vector<ReelpullItem> items_;
};

}  // namespace quillary
