#include <gtest/gtest.h>

#include "QuillaryCore/Distribution/SystemSnapshot.hpp"
#include "QuillaryCore/Distribution/UpdateChecker.hpp"
#include "QuillaryCore/Quillary.hpp"
#include "QuillaryCore/Foundation/Paths.hpp"
#include "QuillaryCore/Security/URLSafety.hpp"
#include "tests/QuillaryCore/Security/LoopbackPolicy.hpp"
#include "tests/TestSupport/LoopbackServer.hpp"

using namespace quillary;

TEST(UpdateChecker, TagsAndComparison) {
    EXPECT_EQ(UpdateChecker::normalizeTag(" V3.0\t"), "3.0");
    EXPECT_EQ(UpdateChecker::normalizeTag("  \t"), "");
    EXPECT_TRUE(UpdateChecker::compare("1.10", "1.9"));
    EXPECT_TRUE(UpdateChecker::compare("v2.10.0", "2.9.9"));
    EXPECT_FALSE(UpdateChecker::compare("1.2", "1.2.0"));
    EXPECT_FALSE(UpdateChecker::compare("2.1.0-rc1", "2.1.0"));
    EXPECT_FALSE(UpdateChecker::compare("", "0.1"));
    EXPECT_FALSE(UpdateChecker::compare("v2.0.4", "2.0.4"));
}

TEST(UpdateChecker, AsksTheLatestReleaseOverTheCheckedSession) {
    testsupport::LoopbackServer server;
    server.server().Get("/repos/owner/app/releases/latest", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(R"({"tag_name":" v2.1.0 ","html_url":"https://example.com/owner/app/releases/tag/v2.1.0"})",
                        "application/json");
    });
    server.server().Get("/repos/owner/empty/releases/latest", [](const httplib::Request&, httplib::Response& res) {
        res.status = 404;
        res.set_content(R"({"message":"Not Found"})", "application/json");
    });
    server.start();
    const std::string api = server.url("");
    auto session = testsupport::loopbackSession();

    UpdateChecker::UpdateInfo info = UpdateChecker("owner/app", "2.0.4", api, "https://web.example").checkForUpdate(session);
    EXPECT_EQ(info, (UpdateChecker::UpdateInfo{"2.1.0", "2.0.4", true, "https://example.com/owner/app/releases/tag/v2.1.0"}));

    UpdateChecker::UpdateInfo none = UpdateChecker("owner/empty", "2.0.4", api, "https://web.example").checkForUpdate(session);
    EXPECT_EQ(none, (UpdateChecker::UpdateInfo{"", "2.0.4", false, "https://web.example/owner/empty/releases"}));

    RedirectValidatingSession production = URLSafety::redirectValidatingSession();
    EXPECT_THROW(UpdateChecker("owner/app", "2.0.4", api).checkForUpdate(production), URLSafetyError);
}

TEST(Quillary, VersionDisplay) {
    EXPECT_EQ(Quillary::versionDisplay("2.1.0", "0"), "2.1.0");
    EXPECT_EQ(Quillary::versionDisplay("2.1.0", "57"), "2.1.0 (57)");
    EXPECT_EQ(Quillary::versionDisplay(), Quillary::version());
}

TEST(SystemSnapshot, LinesInTheirOrderWithAlignedValues) {
    std::string text = SystemSnapshot::corePart("2.0.4");
    EXPECT_EQ(text.rfind("App:         Quillary 2.0.4\nLinux:       ", 0), 0u);
    EXPECT_NE(text.back(), '\n');
    for (const char* label : {"\nModel:       ", "\nCPU:         ", "\nRAM total:   ", "\nThermal:     unknown  low-power=",
                              "\nLocale:      ", "\nUptime:      "}) {
        EXPECT_NE(text.find(label), std::string::npos) << label;
    }
    EXPECT_NE(text.find("(at " + Paths::userDataDir().string() + ")"), std::string::npos);
    EXPECT_NE(text.find("wired=unknown"), std::string::npos);
}
