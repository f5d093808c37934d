#include "QuillaryCore/Integrations/NotionClient.hpp"

#include <algorithm>
#include <stdexcept>

#include "Platform/Http/Url.hpp"
#include "Platform/Unicode/Characters.hpp"
#include "Platform/Unicode/UTF8.hpp"
#include "QuillaryCore/Integrations/NotionError.hpp"

namespace quillary {
namespace {

using nlohmann::json;

// The pages endpoint on the base address's origin alone, so neither a path
// nor user information in the base can send the token anywhere else.
std::string pagesURLOn(std::string_view baseURL) {
    const std::optional<platform::http::Url> base = platform::http::Url::parse(baseURL);
    if (!base || (base->scheme != "https" && base->scheme != "http") || base->host.empty()) {
        throw std::invalid_argument("The Notion address must be an http or https address: " + std::string(baseURL));
    }
    const bool defaultPort = base->port == (base->scheme == "https" ? 443 : 80);
    const std::string port = defaultPort ? "" : ":" + std::to_string(base->port);
    return base->scheme + "://" + base->host + port + NotionClient::pagesPath;
}

json paragraph(const std::string& piece) {
    return {{"object", "block"},
            {"type", "paragraph"},
            {"paragraph", {{"rich_text", json::array({{{"type", "text"}, {"text", {{"content", piece}}}}})}}}};
}

json requestBody(const std::string& databaseId, const std::string& title, const std::vector<std::string>& texts) {
    return {{"parent", {{"database_id", databaseId}}},
            {"properties", {{"Name", {{"title", json::array({{{"text", {{"content", title}}}}})}}}}},
            {"children", NotionClient::makeChildren(texts)}};
}

}  // namespace

NotionClient::NotionClient(std::string token, std::shared_ptr<platform::http::HttpTransport> session,
                           std::string_view baseURL)
    : token_(std::move(token)), session_(std::move(session)), pagesURL_(pagesURLOn(baseURL)) {}

std::vector<std::string> NotionClient::chunk(std::string_view text, std::size_t maxLength) {
    // A piece holds at least one character, so every text makes progress.
    const std::size_t limit = std::max<std::size_t>(1, maxLength);
    std::vector<std::string> pieces;
    std::string piece;
    std::size_t length = 0;
    for (std::string& character : platform::unicode::graphemeClusters(text)) {
        if (length == limit) {
            pieces.push_back(std::move(piece));
            piece.clear();
            length = 0;
        }
        piece += character;
        ++length;
    }
    if (length > 0) pieces.push_back(std::move(piece));
    return pieces;
}

json NotionClient::makeChildren(const std::vector<std::string>& texts) {
    json blocks = json::array();
    for (const std::string& text : texts) {
        for (const std::string& piece : chunk(text, pieceLength)) {
            if (blocks.size() == maxBlocks) return blocks;
            blocks.push_back(paragraph(piece));
        }
    }
    return blocks;
}

std::string NotionClient::createPage(const std::string& databaseId, const std::string& title,
                                     const NotionProperties& /*properties*/, const std::vector<std::string>& blocks) {
    platform::http::HttpRequest request;
    request.url = pagesURL_;
    request.method = "POST";
    request.requestTimeoutSeconds = requestTimeoutSeconds;
    request.headers = {{"Authorization", "Bearer " + token_},
                       {"Notion-Version", apiVersion},
                       {"Content-Type", "application/json"}};
    // Texts from elsewhere may hold ill-formed UTF-8; it goes out as U+FFFD.
    request.body = requestBody(databaseId, title, blocks).dump(-1, ' ', false, json::error_handler_t::replace);

    std::string body;
    platform::http::HttpHandlers handlers;
    handlers.onBody = [&body](std::string_view piece) {
        body.append(piece.substr(0, maxResponseBytes - body.size()));
        return body.size() < maxResponseBytes;
    };
    // A redirect is answered like any other status: the token is never sent on.
    const platform::http::HttpResponseHead head = session_->perform(request, handlers, {});
    if (head.status < 200 || head.status > 299) {
        throw NotionError::httpError(head.status, platform::unicode::repairedUTF8(body));
    }
    const json answer = json::parse(body);
    if (!answer.is_object()) throw NotionError::invalidResponse();
    const auto id = answer.find("id");
    if (id == answer.end() || !id->is_string()) throw NotionError::invalidResponse();
    return id->get<std::string>();
}

}  // namespace quillary
