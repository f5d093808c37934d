#include "QuillaryCore/Security/URLSafety.hpp"

#include <gtest/gtest.h>

#include "Platform/Http/HttpError.hpp"
#include "Platform/Net/IpAddress.hpp"
#include "tests/QuillaryCore/Security/LoopbackPolicy.hpp"
#include "tests/TestSupport/LoopbackServer.hpp"

using namespace quillary;
using platform::http::HttpError;

namespace {

URLSafetyError::Kind refusal(const std::string& text) {
    try {
        URLSafety::safeURL(text, false);
    } catch (const URLSafetyError& error) {
        return error.kind();
    }
    ADD_FAILURE() << text << " was accepted";
    return URLSafetyError::Kind::empty;
}

}  // namespace

// Literals only: nothing here is looked up or connected to.
TEST(URLSafety, PrivateAndPublicAddressLiterals) {
    struct Case {
        const char* host;
        bool isPrivate;
    };
    const Case cases[] = {
        {"192.168.1.20", true},    {"100.64.0.1", true},      {"198.19.255.255", true}, {"255.255.255.255", true},
        {"10.0.0.1", true},        {"127.0.0.1", true},       {"0.0.0.0", true},        {"169.254.1.1", true},
        {"172.16.0.1", true},      {"172.31.255.255", true},  {"192.0.0.8", true},      {"198.51.100.7", true},
        {"203.0.113.9", true},     {"224.0.0.1", true},       {"010.0.0.1", true},      {"+10.0.0.1", true},
        {"192.0.2.1", false},      {"100.128.0.1", false},    {"172.32.0.1", false},    {"8.8.8.8", false},
        {"[::1]", true},           {"::1", true},             {"::", true},             {"fe80::1", true},
        {"febf::1", true},         {"fc00::1", true},         {"fd12::1", true},        {"ff02::1", true},
        {"::ffff:10.0.0.1", true}, {"64:ff9b::7f00:1", true}, {"64:ff9b:1::a00:1", true},
        {"::ffff:8.8.8.8", false}, {"fec0::1", false},        {"::a00:1", false},       {"2001:db8::1", false},
        {"2606:4700::1111", false},
    };
    for (const Case& c : cases) EXPECT_EQ(URLSafety::isPrivateHost(c.host), c.isPrivate) << c.host;
}

TEST(URLSafety, Ipv4LiteralNeedsFourDecimalPieces) {
    EXPECT_FALSE(platform::net::parseIPv4Literal("256.1.1.1"));
    EXPECT_FALSE(platform::net::parseIPv4Literal("1.2.3"));
    EXPECT_FALSE(platform::net::parseIPv4Literal("1.2.3.4.5"));
    EXPECT_FALSE(platform::net::parseIPv4Literal("1..2.3"));
    EXPECT_EQ(platform::net::parseIPv4Literal("010.0.0.1"), platform::net::IpAddress::v4(10, 0, 0, 1));
}

TEST(URLSafety, SafeUrlRefusalsComeInTheirOrder) {
    EXPECT_EQ(refusal(""), URLSafetyError::Kind::empty);
    EXPECT_EQ(refusal(" \n\t"), URLSafetyError::Kind::empty);
    EXPECT_EQ(refusal("ftp://example.com/a"), URLSafetyError::Kind::refusedScheme);
    EXPECT_EQ(refusal("example.com/a"), URLSafetyError::Kind::refusedScheme);
    EXPECT_EQ(refusal("file:///etc/passwd"), URLSafetyError::Kind::refusedScheme);
    EXPECT_EQ(refusal("http://"), URLSafetyError::Kind::noHost);
    EXPECT_EQ(refusal(" https://192.0.2.1/a"), URLSafetyError::Kind::noHost);
    EXPECT_EQ(refusal("http://[::1]:8080/x"), URLSafetyError::Kind::privateHost);
    EXPECT_EQ(refusal("https://10.0.0.1/feed"), URLSafetyError::Kind::privateHost);
    EXPECT_EQ(refusal("http://localhost:9/x"), URLSafetyError::Kind::privateHost);
    try {
        URLSafety::safeURL("FTP://x", false);
    } catch (const URLSafetyError& error) {
        EXPECT_EQ(error.detail(), "ftp");
        EXPECT_EQ(error.logDescription(), "refusedScheme(\"ftp\")");
    }
}

TEST(URLSafety, AcceptedAddressIsReturnedAsGiven) {
    EXPECT_EQ(URLSafety::safeURL("HTTPS://192.0.2.1/Episode.MP3?x=1", false), "HTTPS://192.0.2.1/Episode.MP3?x=1");
    EXPECT_EQ(URLSafety::safeURL("http://10.0.0.1/", true), "http://10.0.0.1/");
}

TEST(URLSafety, LoggableFormKeepsNoUserInfoQueryOrFragment) {
    const std::pair<const char*, const char*> cases[] = {
        {"https://cdn.example.com/ep.mp3?token=abc&sig=def", "https://cdn.example.com/ep.mp3"},
        {"https://www.youtube.com/watch?v=abc&list=PL1#t=30", "https://www.youtube.com/watch"},
        {"http://alice:pass@feeds.example.com:8080/rss", "http://feeds.example.com:8080/rss"},
        {"https://alice@example.com", "https://example.com"},
        {"https://a:b@c@example.com/p@th?x@y", "https://example.com/p@th"},
        {"https://example.com/path@2x.png", "https://example.com/path@2x.png"},
        {"https://example.com#frag", "https://example.com"},
        {"@handle", "@handle"},
        {"UCabc?x=1", "UCabc"},
        {"", ""},
    };
    for (const auto& [given, expected] : cases) EXPECT_EQ(URLSafety::loggableURL(given), expected) << given;
}

class URLSafetyServer : public ::testing::Test {
protected:
    void SetUp() override {
        auto& s = server.server();
        s.Get("/small", [](const httplib::Request&, httplib::Response& res) { res.set_content(std::string(10, 'a'), "text/plain"); });
        s.Get("/megabyte", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(std::string(1'048'576, 'm'), "application/octet-stream");
        });
        s.Get("/exact", [](const httplib::Request&, httplib::Response& res) { res.set_content(std::string(100, 'e'), "text/plain"); });
        s.Get("/unannounced", [](const httplib::Request&, httplib::Response& res) {
            res.set_chunked_content_provider("text/plain", [](size_t, httplib::DataSink& sink) {
                sink.write(std::string(101, 'u').data(), 101);
                sink.done();
                return true;
            });
        });
        s.Get("/to-private", [](const httplib::Request&, httplib::Response& res) {
            res.status = 302;
            res.set_header("Location", "http://192.168.1.20/secret");
            res.set_content("redirect body", "text/plain");
        });
        s.Get("/to-local", [this](const httplib::Request&, httplib::Response& res) {
            res.status = 301;
            res.set_header("Location", "/small");
        });
        s.Get("/endless-redirect", [](const httplib::Request& req, httplib::Response& res) {
            res.status = 302;
            res.set_header("Location", req.has_param("private") ? "http://192.168.1.20/secret" : "/small");
            res.set_chunked_content_provider("text/plain", [](size_t, httplib::DataSink& sink) {
                const std::string chunk(65536, 'r');
                return sink.write(chunk.data(), chunk.size());
            });
        });
        s.Get("/loop", [](const httplib::Request&, httplib::Response& res) {
            res.status = 302;
            res.set_header("Location", "/loop");
        });
        s.Get("/agent", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content(req.get_header_value("User-Agent"), "text/plain");
        });
        server.start();
    }

    testsupport::LoopbackServer server;
    RedirectValidatingSession session = testsupport::loopbackSession();
};

TEST_F(URLSafetyServer, BoundedDataHonoursTheCapExactly) {
    EXPECT_EQ(URLSafety::boundedData(server.url("/exact"), 100, 10, std::nullopt, session), std::string(100, 'e'));
    try {
        URLSafety::boundedData(server.url("/exact"), 99, 10, std::nullopt, session);
        FAIL() << "announced length above the cap was accepted";
    } catch (const HttpError& error) {
        EXPECT_EQ(error.code(), HttpError::Code::dataLengthExceedsMaximum);
    }
    try {
        URLSafety::boundedData(server.url("/unannounced"), 100, 10, std::nullopt, session);
        FAIL() << "a body above the cap was accepted";
    } catch (const HttpError& error) {
        EXPECT_EQ(error.code(), HttpError::Code::dataLengthExceedsMaximum);
    }
}

TEST_F(URLSafetyServer, BoundedHeadDataCutsAtTheCap) {
    EXPECT_EQ(URLSafety::boundedHeadData(server.url("/small"), 4096, 10, std::nullopt, session).size(), 10u);
    EXPECT_EQ(URLSafety::boundedHeadData(server.url("/megabyte"), 4096, 10, std::nullopt, session).size(), 4096u);
}

TEST_F(URLSafetyServer, RedirectToAPrivateHostIsNotFollowed) {
    EXPECT_EQ(URLSafety::boundedData(server.url("/to-private"), 1000, 10, std::nullopt, session), "redirect body");
    platform::http::HttpRequest request;
    request.url = server.url("/to-private");
    platform::http::HttpResponseHead head = session.fetch(request, {});
    EXPECT_EQ(head.status, 302);
}

TEST_F(URLSafetyServer, SafeRedirectIsFollowedAndLoopsEnd) {
    EXPECT_EQ(URLSafety::boundedData(server.url("/to-local"), 1000, 10, std::nullopt, session), std::string(10, 'a'));
    try {
        URLSafety::boundedData(server.url("/loop"), 1000, 10, std::nullopt, session);
        FAIL() << "an endless redirect loop ended without an error";
    } catch (const HttpError& error) {
        EXPECT_EQ(error.code(), HttpError::Code::tooManyRedirects);
    }
}

// A redirect whose body never ends must hold a fetch neither until the time
// bound (when it is followed) nor past the caller's cap (when it is not).
TEST_F(URLSafetyServer, EndlessRedirectBodiesAreNotReadPastTheCap) {
    RedirectValidatingSession bounded = testsupport::loopbackSession(3);
    EXPECT_EQ(URLSafety::boundedData(server.url("/endless-redirect"), 1000, 10, std::nullopt, bounded),
              std::string(10, 'a'));
    try {
        URLSafety::boundedData(server.url("/endless-redirect?private=1"), 1000, 10, std::nullopt, bounded);
        FAIL() << "an endless redirect body that is not followed was read without bound";
    } catch (const HttpError& error) {
        EXPECT_EQ(error.code(), HttpError::Code::dataLengthExceedsMaximum);
    }
    EXPECT_EQ(URLSafety::boundedHeadData(server.url("/endless-redirect?private=1"), 1000, 10, std::nullopt, bounded),
              std::string(1000, 'r'));
}

TEST_F(URLSafetyServer, UserAgentOnlyWhenGiven) {
    EXPECT_EQ(URLSafety::boundedData(server.url("/agent"), 1000, 10, "Quillary-Test", session), "Quillary-Test");
    EXPECT_EQ(URLSafety::boundedData(server.url("/agent"), 1000, 10, std::nullopt, session), "");
}

TEST_F(URLSafetyServer, ProductionSessionRefusesLoopback) {
    RedirectValidatingSession production = URLSafety::redirectValidatingSession();
    EXPECT_THROW(URLSafety::boundedData(server.url("/small"), 1000, 10, std::nullopt, production), URLSafetyError);
}
