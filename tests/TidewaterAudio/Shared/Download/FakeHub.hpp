#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "TidewaterAudio/Shared/Download/HubSession.hpp"
#include "tests/TestSupport/LoopbackServer.hpp"

namespace hubtests {

// Lets the hub client talk plain http to the fake hub on 127.0.0.1.
class LoopbackHubPolicy : public tidewater::HubOriginPolicy {
public:
    bool allowsPlainHttp(const platform::http::Url& url) const override { return url.host == "127.0.0.1"; }
};

// Records every wait instead of sleeping; its time stands still.
class RecordingClock : public tidewater::HubClock {
public:
    std::chrono::system_clock::time_point now() const override { return start; }
    void sleep(double seconds, std::stop_token) const override {
        std::lock_guard guard(lock_);
        sleeps_.push_back(seconds);
    }
    std::vector<double> sleeps() const {
        std::lock_guard guard(lock_);
        return sleeps_;
    }

    std::chrono::system_clock::time_point start = std::chrono::system_clock::from_time_t(1700000000);

private:
    mutable std::mutex lock_;
    mutable std::vector<double> sleeps_;
};

struct RecordedRequest {
    std::string path;
    std::string authorization;
    std::string range;
    std::string ifRange;
};

// A model hub on 127.0.0.1 serving one repository from a folder: tree
// listings (paged through Link headers) and file downloads with ETags and
// Range/If-Range resumption. A test may answer any file request itself.
class FakeHub {
public:
    // Answers the request and returns true, or returns false to let the hub serve it.
    using FileOverride = std::function<bool(const httplib::Request&, httplib::Response&, int requestNumber)>;
    using ListingOverride = std::function<bool(const httplib::Request&, httplib::Response&)>;

    FakeHub(std::string repoId, std::filesystem::path root, int pageSize = 1000);

    std::string baseURL() const { return server_.url(""); }
    std::vector<RecordedRequest> requests() const;
    std::vector<RecordedRequest> fileRequests() const;
    void overrideFiles(FileOverride answer) { fileOverride_ = std::move(answer); }
    void overrideListing(ListingOverride answer) { listingOverride_ = std::move(answer); }
    testsupport::LoopbackServer& server() { return server_; }
    // A session that reaches this hub: loopback http allowed, the given clock.
    std::shared_ptr<tidewater::HubSession> session(std::shared_ptr<const RecordingClock> clock,
                                                   tidewater::HubLimits limits = {}) const;

    // The ETag the hub gives a file of this content.
    static std::string etagOf(const std::string& content);

private:
    void record(const httplib::Request& request);
    void serveListing(const httplib::Request& request, httplib::Response& response, const std::string& folder);
    void serveFile(const httplib::Request& request, httplib::Response& response, const std::string& path);

    std::string repoId_;
    std::filesystem::path root_;
    int pageSize_;
    mutable std::mutex lock_;
    std::vector<RecordedRequest> requests_;
    FileOverride fileOverride_;
    ListingOverride listingOverride_;
    int fileRequestCount_ = 0;
    testsupport::LoopbackServer server_;
};

// Reads a whole file; empty when missing.
std::string contentsOf(const std::filesystem::path& file);

}  // namespace hubtests
