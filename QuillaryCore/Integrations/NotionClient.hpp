#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "Platform/Http/HttpTransport.hpp"
#include "QuillaryCore/Integrations/NotionPageCreating.hpp"

namespace quillary {

// Creates pages through the Notion public API: one POST to /v1/pages with
// the title and the texts as paragraph blocks. It never retries, never logs
// and never follows a redirect, and the token goes only to the base
// address's own origin (scheme, host and port; any path there is ignored).
class NotionClient : public NotionPageCreating {
public:
    static constexpr const char* defaultBaseURL = "https://api.notion.com";
    static constexpr const char* pagesPath = "/v1/pages";
    static constexpr const char* apiVersion = "2022-06-28";
    static constexpr double requestTimeoutSeconds = 60;
    static constexpr std::size_t pieceLength = 1900;
    static constexpr std::size_t maxBlocks = 100;
    // A page id answer is small; anything past this is not read.
    static constexpr std::size_t maxResponseBytes = 4'000'000;

    // Throws std::invalid_argument when `baseURL` is no http or https address.
    NotionClient(std::string token, std::shared_ptr<platform::http::HttpTransport> session,
                 std::string_view baseURL = defaultBaseURL);

    // Throws NotionError, platform::http::HttpError and nlohmann::json's
    // parse error. `properties` is not sent: the page carries its title only.
    std::string createPage(const std::string& databaseId, const std::string& title,
                           const NotionProperties& properties, const std::vector<std::string>& blocks) override;

    // One paragraph block per piece of 1,900 characters of each text, in
    // order; at most 100, the rest dropped.
    static nlohmann::json makeChildren(const std::vector<std::string>& texts);
    // Consecutive pieces of at most `maxLength` (at least 1) user-perceived
    // characters; none for an empty text.
    static std::vector<std::string> chunk(std::string_view text, std::size_t maxLength);

    const std::string& pagesURL() const { return pagesURL_; }

private:
    std::string token_;
    std::shared_ptr<platform::http::HttpTransport> session_;
    std::string pagesURL_;
};

}  // namespace quillary
