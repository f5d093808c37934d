#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "Platform/Errors/Error.hpp"

namespace tidewater {

// Where the model hub is: every hub address is built here from one base, and
// the proxy variables become the hub session's proxies.
class ModelRegistry {
public:
    class Error : public platform::Error {
    public:
        static Error invalidURL(const std::string& text) { return Error("Invalid URL construction: " + text, text); }
        const std::string& text() const { return text_; }

    private:
        Error(const std::string& message, std::string text) : platform::Error(message), text_(std::move(text)) {}
        std::string text_;
    };

    struct Proxy {
        std::string host;
        int port = 0;
        bool operator==(const Proxy&) const = default;
    };
    struct ProxySettings {
        std::optional<Proxy> https;
        std::optional<Proxy> http;
        bool operator==(const ProxySettings&) const = default;
    };

    static constexpr std::string_view defaultBaseURL = "https://huggingface.co";

    // The value set here, else $REGISTRY_URL, else $MODEL_REGISTRY_URL (read
    // afresh each time, used as they are even when empty), else the default.
    static std::string baseURL();
    // Set before any hub request starts; there is no way back to the environment.
    static void setBaseURL(const std::string& url);

    // base + "/" + repoId + "/resolve/main/" + path; the caller percent-encodes
    // the path. Each builder throws Error::invalidURL.
    static std::string resolveModel(const std::string& repoId, const std::string& path);
    static std::string resolveDataset(const std::string& datasetId, const std::string& path);
    // base + "/datasets/" + id + "/resolve/main", unchecked.
    static std::string resolveDatasetBase(const std::string& datasetId);
    static std::string apiModels(const std::string& repoId, const std::string& path);
    static std::string apiDatasets(const std::string& datasetId, const std::string& path);

    // From $https_proxy and $http_proxy (lower case only); nothing when
    // neither gives a proxy.
    static std::optional<ProxySettings> configureProxySettings();
    // The host and explicit port of a proxy address of type "HTTPS" or "HTTP".
    static std::optional<Proxy> parseProxyURL(const std::string& value, const std::string& type);
};

}  // namespace tidewater
