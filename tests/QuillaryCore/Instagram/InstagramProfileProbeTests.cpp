#include "QuillaryCore/Instagram/InstagramProfileProbe.hpp"

#include <functional>

#include <gtest/gtest.h>

#include "QuillaryCore/Instagram/RealReelpullClient.hpp"
#include "tests/QuillaryCore/Instagram/MockReelpullClient.hpp"
#include "tests/QuillaryCore/Sources/FakeTool.hpp"

using namespace quillary;

namespace {

using Probe = InstagramProbeResult;

class ThrowingClient : public ReelpullClient {
public:
    explicit ThrowingClient(std::function<void()> fail) : fail_(std::move(fail)) {}
    std::vector<ReelpullItem> enumerate(const std::string&, std::stop_token) const override {
        fail_();
        return {};
    }

private:
    std::function<void()> fail_;
};

}  // namespace

TEST(InstagramProfileProbe, ReadsErrorTexts) {
    struct Case {
        const char* stderrText;
        Probe result;
    };
    const Case cases[] = {
        {"HTTP Error 404: Not Found", Probe::gone},
        {"[instagram][error] User does not exist", Probe::gone},
        {"No such user: someone", Probe::gone},
        {"Profile NOT FOUND", Probe::gone},
        {"HTTP 404 then HTTP 429", Probe::indeterminate},
        {"redirected to login page: user not found", Probe::indeterminate},
        {"401 Unauthorized", Probe::indeterminate},
        {"Rate limit reached", Probe::indeterminate},
        {"ratelimit", Probe::indeterminate},
        {"challenge_required", Probe::indeterminate},
        {"checkpoint required; not found", Probe::indeterminate},
        {"connection reset", Probe::indeterminate},
        {"", Probe::indeterminate},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(InstagramProfileProbe::classifyStderr(c.stderrText), c.result) << c.stderrText;
    }
}

TEST(InstagramProfileProbe, ClassifiesListingsAndFailures) {
    MockReelpullClient onePost({ReelpullItem{"https://cdn.example/a.jpg", "a.jpg", "A", {}, {}, {}}});
    MockReelpullClient empty(std::vector<ReelpullItem>{});
    ThrowingClient gone([] { throw ReelpullClientError::subprocessFailed(1, "HTTP Error 404"); });
    ThrowingClient unreadable([] { throw ReelpullClientError::outputParsingFailed("bad"); });
    ThrowingClient missing([] { throw ReelpullClientError::binaryNotFound(); });
    ThrowingClient other([] { throw std::runtime_error("404 not found"); });
    ThrowingClient notEvenAnException([] { throw 7; });

    EXPECT_EQ(InstagramProfileProbe::classify("someone", &onePost), Probe::exists);
    EXPECT_EQ(InstagramProfileProbe::classify("someone", &empty), Probe::indeterminate);
    EXPECT_EQ(InstagramProfileProbe::classify("someone", &gone), Probe::gone);
    EXPECT_EQ(InstagramProfileProbe::classify("someone", &unreadable), Probe::indeterminate);
    EXPECT_EQ(InstagramProfileProbe::classify("someone", &missing), Probe::indeterminate);
    EXPECT_EQ(InstagramProfileProbe::classify("someone", &other), Probe::indeterminate);
    EXPECT_EQ(InstagramProfileProbe::classify("someone", &notEvenAnException), Probe::indeterminate);
    EXPECT_EQ(InstagramProfileProbe::classify("someone", nullptr), Probe::indeterminate);
}

TEST(InstagramProfileProbe, AsksTheRealDownloader) {
    testsupport::FakeTools tools;
    RealReelpullClient client(tools.manager(), {}, std::nullopt, std::nullopt, std::nullopt, "1-1");
    EXPECT_EQ(InstagramProfileProbe::classify("someone", &client), Probe::indeterminate);

    tools.installPrinting("reelpull", "", 1, "ERROR: HTTP Error 404: Not Found");
    EXPECT_EQ(InstagramProfileProbe::classify("someone", &client), Probe::gone);
    tools.installPrinting("reelpull", R"([[3, "https://cdn.example/a.jpg", {"shortcode": "A"}]])");
    EXPECT_EQ(InstagramProfileProbe::classify("someone", &client), Probe::exists);
    EXPECT_EQ(tools.runs("reelpull").back().back(), "https://www.instagram.com/someone/");
    EXPECT_EQ(InstagramProfileProbe::classify("../not-a-handle", &client), Probe::indeterminate);
    EXPECT_EQ(tools.runs("reelpull").size(), 2u);
}
