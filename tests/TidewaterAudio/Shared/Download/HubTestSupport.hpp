#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "TidewaterAudio/ModelRegistry.hpp"
#include "TidewaterAudio/Shared/Download/HFClient.hpp"

namespace hubtests {

// Points the registry at a fake hub and clears the token variables for one test.
class HubEnvironment {
public:
    explicit HubEnvironment(const std::string& baseURL) {
        tidewater::ModelRegistry::setBaseURL(baseURL);
        for (const char* name : {"HF_TOKEN", "HUGGING_FACE_HUB_TOKEN", "HUGGINGFACEHUB_API_TOKEN"}) ::unsetenv(name);
    }
    ~HubEnvironment() {
        tidewater::HFClient::setOfflineMode(false);
        for (const char* name : {"HF_TOKEN", "HUGGING_FACE_HUB_TOKEN", "HUGGINGFACEHUB_API_TOKEN"}) ::unsetenv(name);
    }
    HubEnvironment(const HubEnvironment&) = delete;
    HubEnvironment& operator=(const HubEnvironment&) = delete;
};

// Runs hub_models.py: `folder`/hub and `folder`/unsupported get one bundle
// per name, `folder`/expected.json the numpy outputs.
void generateBundles(const std::filesystem::path& folder, const std::vector<std::string>& names);

}  // namespace hubtests
