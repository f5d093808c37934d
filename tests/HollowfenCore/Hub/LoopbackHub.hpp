#pragma once

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "HollowfenCore/Hub/HubApi.hpp"
#include "Platform/Http/CurlTransport.hpp"
#include "tests/TestSupport/LoopbackServer.hpp"

namespace hollowfen::testing {

// Lets the client reach a hub on 127.0.0.1 over plain http.
class LoopbackPolicy : public HubEndpointPolicy {
public:
    bool allowsPlainHttp(const platform::http::Url& url) const override { return url.host == "127.0.0.1"; }
};

inline HubApi::Connection loopbackConnection() {
    return {std::make_shared<platform::http::CurlTransport>(), std::make_shared<LoopbackPolicy>()};
}

// A hub serving one repository: its listing at every revision and its files,
// recording the Authorization header of every request it gets.
class LoopbackHub {
public:
    explicit LoopbackHub(std::string repoId = "owner/repo") : repoId_(std::move(repoId)) {
        auto& server = server_.server();
        server.Get(R"(/api/models/(.+)/revision/(.+))", [this](const httplib::Request& request, httplib::Response& response) {
            record(request);
            nlohmann::json siblings = nlohmann::json::array();
            for (const auto& name : listing_) siblings.push_back({{"rfilename", name}});
            response.set_content(nlohmann::json{{"sha", "c0ffee"}, {"siblings", siblings}}.dump(), "application/json");
        });
        server.Get(R"(/(.+)/resolve/main/(.+))", [this](const httplib::Request& request, httplib::Response& response) {
            record(request);
            std::string path = request.matches[2];
            std::lock_guard guard(lock_);
            if (auto redirect = redirects_.find(path); redirect != redirects_.end()) {
                response.status = 302;
                response.set_header("Location", redirect->second);
            } else if (auto file = files_.find(path); file != files_.end()) {
                response.set_content(file->second, "application/octet-stream");
            } else {
                response.status = 404;
            }
        });
        server_.start();
    }

    // A listed file served with `content`.
    void addFile(const std::string& path, const std::string& content) {
        std::lock_guard guard(lock_);
        listing_.push_back(path);
        files_[path] = content;
    }
    // A name in the listing only.
    void list(const std::string& path) {
        std::lock_guard guard(lock_);
        listing_.push_back(path);
    }
    void redirect(const std::string& path, const std::string& location) {
        std::lock_guard guard(lock_);
        listing_.push_back(path);
        redirects_[path] = location;
    }

    std::string endpoint() const { return server_.url(""); }
    std::vector<std::string> authorizations() const {
        std::lock_guard guard(lock_);
        return authorizations_;
    }
    std::size_t requestCount() const { return authorizations().size(); }

private:
    void record(const httplib::Request& request) {
        std::lock_guard guard(lock_);
        authorizations_.push_back(request.get_header_value("Authorization"));
    }

    std::string repoId_;
    mutable std::mutex lock_;
    std::vector<std::string> listing_;
    std::map<std::string, std::string> files_;
    std::map<std::string, std::string> redirects_;
    std::vector<std::string> authorizations_;
    testsupport::LoopbackServer server_;
};

}  // namespace hollowfen::testing
