#include "TidewaterAudio/ModelRegistry.hpp"

#include <cstdlib>
#include <mutex>

#include "Platform/Http/UrlComponents.hpp"
#include "TidewaterAudio/Shared/AppLogger.hpp"

namespace tidewater {
namespace {

std::mutex customLock;
std::optional<std::string> customBaseURL;

const AppLogger& logger() {
    static const AppLogger instance("ModelRegistry");
    return instance;
}

std::string checkedURL(const std::string& text) {
    if (!platform::http::UrlComponents::parse(text)) throw ModelRegistry::Error::invalidURL(text);
    return text;
}

// The address without "user:password@", so a rejected proxy is never logged
// with its credentials.
std::string withoutCredentials(const std::string& value) {
    const std::size_t schemeEnd = value.find("://");
    const std::size_t authorityStart = schemeEnd == std::string::npos ? 0 : schemeEnd + 3;
    const std::size_t authorityEnd = value.find_first_of("/?#", authorityStart);
    const std::size_t at = value.rfind('@', authorityEnd == std::string::npos ? std::string::npos : authorityEnd);
    if (at == std::string::npos || at < authorityStart) return value;
    return value.substr(0, authorityStart) + value.substr(at + 1);
}

// The explicit port of an address's authority; nothing when none is written.
std::optional<int> explicitPort(const std::string& value) {
    const std::size_t schemeEnd = value.find("://");
    if (schemeEnd == std::string::npos) return std::nullopt;
    std::string authority = value.substr(schemeEnd + 3);
    authority = authority.substr(0, authority.find_first_of("/?#"));
    authority = authority.substr(authority.rfind('@') == std::string::npos ? 0 : authority.rfind('@') + 1);
    const std::size_t colon = authority.rfind(':');
    if (colon == std::string::npos || authority.find(']', colon) != std::string::npos) return std::nullopt;
    const std::string digits = authority.substr(colon + 1);
    if (digits.empty() || digits.size() > 5 || digits.find_first_not_of("0123456789") != std::string::npos) {
        return std::nullopt;
    }
    const int port = std::stoi(digits);
    if (port > 65535) return std::nullopt;
    return port;
}

}  // namespace

std::string ModelRegistry::baseURL() {
    {
        std::lock_guard guard(customLock);
        if (customBaseURL) return *customBaseURL;
    }
    if (const char* value = std::getenv("REGISTRY_URL")) return value;
    if (const char* value = std::getenv("MODEL_REGISTRY_URL")) return value;
    return std::string(defaultBaseURL);
}

void ModelRegistry::setBaseURL(const std::string& url) {
    std::lock_guard guard(customLock);
    customBaseURL = url;
}

std::string ModelRegistry::resolveModel(const std::string& repoId, const std::string& path) {
    return checkedURL(baseURL() + "/" + repoId + "/resolve/main/" + path);
}

std::string ModelRegistry::resolveDataset(const std::string& datasetId, const std::string& path) {
    return checkedURL(baseURL() + "/datasets/" + datasetId + "/resolve/main/" + path);
}

std::string ModelRegistry::resolveDatasetBase(const std::string& datasetId) {
    return baseURL() + "/datasets/" + datasetId + "/resolve/main";
}

std::string ModelRegistry::apiModels(const std::string& repoId, const std::string& path) {
    return checkedURL(baseURL() + "/api/models/" + repoId + "/" + path);
}

std::string ModelRegistry::apiDatasets(const std::string& datasetId, const std::string& path) {
    return checkedURL(baseURL() + "/api/datasets/" + datasetId + "/" + path);
}

std::optional<ModelRegistry::ProxySettings> ModelRegistry::configureProxySettings() {
    ProxySettings settings;
    if (const char* value = std::getenv("https_proxy")) settings.https = parseProxyURL(value, "HTTPS");
    if (const char* value = std::getenv("http_proxy")) settings.http = parseProxyURL(value, "HTTP");
    if (!settings.https && !settings.http) return std::nullopt;
    return settings;
}

std::optional<ModelRegistry::Proxy> ModelRegistry::parseProxyURL(const std::string& value, const std::string& type) {
    const auto components = platform::http::UrlComponents::parse(value);
    const auto port = explicitPort(value);
    if (!components || !components->host || components->host->empty() || !port) {
        logger().warning("Invalid " + type + " proxy URL: " + withoutCredentials(value));
        return std::nullopt;
    }
    if (type != "HTTPS" && type != "HTTP") return std::nullopt;
    logger().info("Configured " + type + " proxy: " + *components->host + ":" + std::to_string(*port));
    return Proxy{*components->host, *port};
}

}  // namespace tidewater
