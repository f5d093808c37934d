// The Notion client against a real HTTP server on 127.0.0.1, through the
// product's libcurl transport.
#include "QuillaryCore/Integrations/NotionClient.hpp"

#include <atomic>
#include <mutex>

#include <gtest/gtest.h>

#include "Platform/Http/CurlTransport.hpp"
#include "QuillaryCore/Integrations/NotionError.hpp"
#include "tests/TestSupport/LoopbackServer.hpp"

namespace quillary {
namespace {

using nlohmann::json;

// A Notion API stand-in: answers /v1/pages with the status and body the
// test sets, and keeps what it was sent.
class NotionClientTest : public testing::Test {
protected:
    NotionClientTest() {
        server.server().Post("/v1/pages", [this](const httplib::Request& request, httplib::Response& response) {
            std::lock_guard guard(lock);
            ++requests;
            received = request;
            response.status = status;
            if (!location.empty()) response.set_header("Location", location);
            if (!answer.empty()) response.set_content(answer, "application/json");
        });
        server.server().Post("/elsewhere", [this](const httplib::Request&, httplib::Response& response) {
            ++strayRequests;
            response.set_content(R"({"id":"stray"})", "application/json");
        });
        server.start();
    }

    NotionClient client(const std::string& token = "secret-token") {
        return NotionClient(token, std::make_shared<platform::http::CurlTransport>(), server.url(""));
    }

    std::string header(const std::string& name) {
        std::lock_guard guard(lock);
        return received.get_header_value(name);
    }

    testsupport::LoopbackServer server;
    std::mutex lock;
    httplib::Request received;
    int requests = 0;
    std::atomic<int> strayRequests = 0;
    int status = 200;
    std::string answer = R"({"object":"page","id":"page-1"})";
    std::string location;
};

json paragraph(const std::string& text) {
    return {{"object", "block"},
            {"type", "paragraph"},
            {"paragraph", {{"rich_text", json::array({{{"type", "text"}, {"text", {{"content", text}}}}})}}}};
}

TEST_F(NotionClientTest, SendsTheExactRequestAndReturnsThePageId) {
    // The extra properties are not sent.
    const std::string id = client("secret-token").createPage(
        "db-42", "Episode \"one\"", {{"Tags", NotionValue{"ignored"}}}, {"Source: https://x/a.mp3", "", "Body"});
    EXPECT_EQ(id, "page-1");

    EXPECT_EQ(requests, 1);
    EXPECT_EQ(received.method, "POST");
    EXPECT_EQ(received.path, "/v1/pages");
    EXPECT_EQ(header("Authorization"), "Bearer secret-token");
    EXPECT_EQ(header("Notion-Version"), "2022-06-28");
    EXPECT_EQ(header("Content-Type"), "application/json");
    const json expected = {
        {"parent", {{"database_id", "db-42"}}},
        {"properties", {{"Name", {{"title", json::array({{{"text", {{"content", "Episode \"one\""}}}}})}}}}},
        {"children", json::array({paragraph("Source: https://x/a.mp3"), paragraph("Body")})}};
    EXPECT_EQ(json::parse(received.body), expected);
    // Compact JSON.
    EXPECT_EQ(received.body.find('\n'), std::string::npos);
}

TEST_F(NotionClientTest, NoTextsStillSendsThePageWithNoChildren) {
    EXPECT_EQ(client().createPage("db", "Empty", {}, {}), "page-1");
    EXPECT_EQ(json::parse(received.body)["children"], json::array());
    EXPECT_EQ(client().createPage("db", "Empty", {}, {"", ""}), "page-1");
    EXPECT_EQ(json::parse(received.body)["children"], json::array());
}

TEST_F(NotionClientTest, EachAnswerComesBackAsItsOutcome) {
    struct Case {
        const char* name;
        int status;
        std::string body;
        std::optional<std::string> pageId;
        std::optional<NotionError> error;  // none with no page id: the JSON reader's error
    };
    const std::vector<Case> cases = {
        {"created", 201, R"({"id":"p-201"})", "p-201", std::nullopt},
        {"no content, empty body", 204, "", std::nullopt, std::nullopt},
        {"bad request", 400, R"({"code":"validation_error"})", std::nullopt,
         NotionError::httpError(400, R"({"code":"validation_error"})")},
        {"unauthorised", 401, R"({"code":"unauthorized"})", std::nullopt,
         NotionError::httpError(401, R"({"code":"unauthorized"})")},
        {"server error", 500, "oops", std::nullopt, NotionError::httpError(500, "oops")},
        {"id not a text", 200, R"({"id":7})", std::nullopt, NotionError::invalidResponse()},
        {"not an object", 200, R"(["page"])", std::nullopt, NotionError::invalidResponse()},
        {"no id", 200, R"({"object":"page"})", std::nullopt, NotionError::invalidResponse()},
    };
    for (const Case& c : cases) {
        status = c.status;
        answer = c.body;
        requests = 0;
        try {
            const std::string id = client().createPage("db", "T", {}, {"text"});
            EXPECT_EQ(std::optional(id), c.pageId) << c.name;
        } catch (const NotionError& error) {
            ASSERT_TRUE(c.error) << c.name << ": " << error.what();
            EXPECT_EQ(error, *c.error) << c.name;
        } catch (const json::parse_error& error) {
            EXPECT_FALSE(c.pageId || c.error) << c.name << ": " << error.what();
        }
        EXPECT_EQ(requests, 1) << c.name << ": never retried";
    }
}

TEST_F(NotionClientTest, ARedirectIsAnErrorAndIsNotFollowed) {
    status = 307;
    answer = "";
    location = server.url("/elsewhere");
    try {
        client().createPage("db", "T", {}, {"text"});
        FAIL() << "a redirect is no page";
    } catch (const NotionError& error) {
        EXPECT_EQ(error, NotionError::httpError(307, ""));
    }
    EXPECT_EQ(strayRequests, 0);
}

TEST_F(NotionClientTest, TheTokenGoesOnlyToTheBaseOrigin) {
    // A path, a query or user information in the base address changes
    // nothing: the request goes to the origin's pages endpoint.
    const std::string base = "http://someone@127.0.0.1:" + std::to_string(server.port()) + "/elsewhere?x=1";
    NotionClient viaPath("tok", std::make_shared<platform::http::CurlTransport>(), base);
    EXPECT_EQ(viaPath.pagesURL(), server.url("/v1/pages"));
    EXPECT_EQ(viaPath.createPage("db", "T", {}, {}), "page-1");
    EXPECT_EQ(strayRequests, 0);
    EXPECT_EQ(NotionClient("t", nullptr).pagesURL(), "https://api.notion.com/v1/pages");
    EXPECT_THROW(NotionClient("t", nullptr, "ftp://api.notion.com"), std::invalid_argument);
    EXPECT_THROW(NotionClient("t", nullptr, "not an address"), std::invalid_argument);
}

TEST_F(NotionClientTest, TwoHundredFiftyBlocksAreCutToOneHundred) {
    // 249 full pieces and one short one across three texts: the first text
    // whole, then the leading pieces of the second.
    const std::string full(NotionClient::pieceLength, 'a');
    std::string first, second, third;
    for (int i = 0; i < 60; ++i) first += full;
    for (int i = 0; i < 150; ++i) second += full;
    for (int i = 0; i < 39; ++i) third += full;
    third += "tail";
    const json blocks = NotionClient::makeChildren({first, second, third});
    EXPECT_EQ(blocks.size(), 100u);
    client().createPage("db", "Long", {}, {first, second, third});
    EXPECT_EQ(json::parse(received.body)["children"].size(), 100u);
}

TEST(NotionClientChunk, PiecesCountUserPerceivedCharacters) {
    const std::string exact(1900, 'x');
    EXPECT_EQ(NotionClient::chunk(exact, 1900), std::vector<std::string>{exact});
    const auto longer = NotionClient::chunk(exact + "y", 1900);
    ASSERT_EQ(longer.size(), 2u);
    EXPECT_EQ(longer[1], "y");
    EXPECT_TRUE(NotionClient::chunk("", 1900).empty());
    EXPECT_EQ(NotionClient::chunk("ab", 0), (std::vector<std::string>{"a", "b"}));
    // A thumbs-up with a skin tone and an "e" with a combining acute are one
    // character each: cut between them, never inside.
    const std::string thumbs = "\U0001F44D\U0001F3FD";
    const std::string accented = "e\u0301";
    EXPECT_EQ(NotionClient::chunk(thumbs + accented + thumbs, 2),
              (std::vector<std::string>{thumbs + accented, thumbs}));
    EXPECT_EQ(NotionClient::makeChildren({std::string(3800, 'z'), "end"}).size(), 3u);
}

TEST(NotionErrorText, IsTheCaseWithItsPayload) {
    EXPECT_STREQ(NotionError::httpError(401, "say \"no\"\\ now\n\tok\x01").what(),
                 "httpError(status: 401, body: \"say \\\"no\\\"\\\\ now\\n\\tok\\u{1}\")");
    EXPECT_STREQ(NotionError::invalidResponse().what(), "invalidResponse");
}

}  // namespace
}  // namespace quillary
