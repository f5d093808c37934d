#include "Platform/Http/CurlTransport.hpp"

#include <gtest/gtest.h>

#include "Platform/Concurrency/Cancellation.hpp"
#include "Platform/Http/HttpError.hpp"
#include "Platform/Http/Url.hpp"
#include "tests/TestSupport/LoopbackServer.hpp"

using namespace platform::http;

namespace {

std::string fetchText(CurlTransport& transport, const HttpRequest& request, HttpResponseHead* head = nullptr) {
    std::string body;
    HttpResponseHead answered = transport.perform(request, {nullptr, [&](std::string_view bytes) {
                                                               body.append(bytes);
                                                               return true;
                                                           }},
                                                  {});
    if (head) *head = answered;
    return body;
}

}  // namespace

TEST(CurlTransport, ConnectsToThePinnedAddressWithoutALookup) {
    testsupport::LoopbackServer server;
    server.server().Get("/hello", [](const httplib::Request& req, httplib::Response& res) {
        res.set_content("host=" + req.get_header_value("Host"), "text/plain");
    });
    server.start();
    CurlTransport transport;
    HttpRequest request;
    request.url = "http://pinned.invalid:" + std::to_string(server.port()) + "/hello";
    request.pinnedAddresses = {"127.0.0.1"};
    EXPECT_EQ(fetchText(transport, request), "host=pinned.invalid:" + std::to_string(server.port()));
}

TEST(CurlTransport, RedirectsAreReturnedNotFollowed) {
    testsupport::LoopbackServer server;
    server.server().Get("/moved", [](const httplib::Request&, httplib::Response& res) {
        res.status = 302;
        res.set_header("Location", "/elsewhere");
    });
    server.start();
    CurlTransport transport;
    HttpRequest request;
    request.url = server.url("/moved");
    HttpResponseHead head;
    fetchText(transport, request, &head);
    EXPECT_EQ(head.status, 302);
    EXPECT_EQ(headerValue(head.headers, "location"), "/elsewhere");
}

TEST(CurlTransport, SendsThroughTheRequestsProxyOnly) {
    testsupport::LoopbackServer proxy;
    proxy.server().Get(".*", [](const httplib::Request& req, httplib::Response& res) {
        res.set_content("proxied " + req.get_header_value("Host"), "text/plain");
    });
    proxy.start();
    CurlTransport transport;
    HttpRequest request;
    request.url = "http://origin.invalid/file";
    request.proxy = "127.0.0.1:" + std::to_string(proxy.port());
    EXPECT_EQ(fetchText(transport, request), "proxied origin.invalid");
}

TEST(CurlTransport, RefusedConnectionAndCancellation) {
    int freePort = 0;
    {
        testsupport::LoopbackServer closed;
        freePort = closed.port();
    }
    // The port is free again; nothing listens on it.
    CurlTransport transport;
    HttpRequest request;
    request.url = "http://127.0.0.1:" + std::to_string(freePort) + "/";
    try {
        transport.perform(request, {}, {});
        FAIL() << "a closed port answered";
    } catch (const HttpError& error) {
        EXPECT_EQ(error.code(), HttpError::Code::cannotConnectToHost);
    }
    std::stop_source stopped;
    stopped.request_stop();
    EXPECT_THROW(transport.perform(request, {}, stopped.get_token()), platform::concurrency::CancelledError);
}

TEST(Url, ResolvesRelativeReferences) {
    EXPECT_EQ(resolveReference("https://a.example/feeds/x.xml", "../ep/1.mp3"), "https://a.example/ep/1.mp3");
    EXPECT_EQ(resolveReference("https://a.example/x", "http://b.example/y"), "http://b.example/y");
    auto url = Url::parse("HTTPS://Example.com/p");
    ASSERT_TRUE(url);
    EXPECT_EQ(url->scheme, "https");
    EXPECT_EQ(url->port, 443);
}
