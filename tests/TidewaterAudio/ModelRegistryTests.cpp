#include "TidewaterAudio/ModelRegistry.hpp"

#include <cstdlib>

#include <gtest/gtest.h>

#include "TidewaterAudio/Shared/UnifiedLog.hpp"

namespace {

using tidewater::ModelRegistry;

// The registry keeps a value once set, so these tests read the environment
// rule through a fresh process state only where nothing set one yet.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const char* value) : name_(name) { ::setenv(name, value, 1); }
    ~ScopedVariable() { ::unsetenv(name_); }

private:
    const char* name_;
};

TEST(ModelRegistry, BuildsAddressesFromTheBaseAsWritten) {
    ModelRegistry::setBaseURL("https://hub.example/");
    EXPECT_EQ(ModelRegistry::resolveModel("TidewaterInference/parakeet-tdt-0.6b-v3-coreml", "parakeet_vocab.json"),
              "https://hub.example//TidewaterInference/parakeet-tdt-0.6b-v3-coreml/resolve/main/parakeet_vocab.json");
    ModelRegistry::setBaseURL("https://hub.example");
    EXPECT_EQ(ModelRegistry::apiModels("o/r", "tree/main/a"), "https://hub.example/api/models/o/r/tree/main/a");
    EXPECT_EQ(ModelRegistry::resolveDatasetBase("o/d e"), "https://hub.example/datasets/o/d e/resolve/main");
    try {
        ModelRegistry::resolveModel("o/r", "a file");
        FAIL();
    } catch (const ModelRegistry::Error& error) {
        EXPECT_STREQ(error.what(), "Invalid URL construction: https://hub.example/o/r/resolve/main/a file");
    }
}

TEST(ModelRegistry, ProxiesNeedAHostAndAPortAndAreLoggedWithoutCredentials) {
    std::vector<std::string> lines;
    tidewater::UnifiedLog::setDestination(
        [&](tidewater::UnifiedLog::Type, const std::string&, const std::string&, const std::string& message) {
            lines.push_back(message);
        });
    {
        ScopedVariable https("https_proxy", "http://proxy.example:3128");
        ScopedVariable http("http_proxy", "http://user:secret@other.example");
        const auto settings = ModelRegistry::configureProxySettings();
        ASSERT_TRUE(settings);
        EXPECT_EQ(settings->https, (ModelRegistry::Proxy{"proxy.example", 3128}));
        EXPECT_FALSE(settings->http);
    }
    {
        ScopedVariable upper("HTTPS_PROXY", "http://proxy.example:3128");
        EXPECT_FALSE(ModelRegistry::configureProxySettings());
    }
    tidewater::UnifiedLog::setDestination({});
    EXPECT_EQ(lines, (std::vector<std::string>{"Configured HTTPS proxy: proxy.example:3128",
                                               "Invalid HTTP proxy URL: http://other.example"}));
}

}  // namespace
