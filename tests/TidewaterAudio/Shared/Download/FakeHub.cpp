#include "tests/TidewaterAudio/Shared/Download/FakeHub.hpp"

#include <algorithm>
#include <fstream>

#include <nlohmann/json.hpp>

#include "Platform/Http/CurlTransport.hpp"

namespace hubtests {
namespace {

namespace fs = std::filesystem;

std::string escapedForPattern(const std::string& text) {
    std::string escaped;
    for (char c : text) {
        if (std::string_view(".+*?()[]{}|^$\\").find(c) != std::string_view::npos) escaped += '\\';
        escaped += c;
    }
    return escaped;
}

// httplib would otherwise cut the body to the requested range a second time.
void takeOverRanges(const httplib::Request& request) { const_cast<httplib::Request&>(request).ranges.clear(); }

}  // namespace

std::string contentsOf(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string FakeHub::etagOf(const std::string& content) {
    return "\"etag-" + std::to_string(std::hash<std::string>()(content)) + "\"";
}

FakeHub::FakeHub(std::string repoId, fs::path root, int pageSize)
    : repoId_(std::move(repoId)), root_(std::move(root)), pageSize_(pageSize) {
    const std::string repo = escapedForPattern(repoId_);
    server_.server().Get("/api/models/" + repo + "/tree/main(/(.*))?",
                         [this](const httplib::Request& request, httplib::Response& response) {
                             record(request);
                             serveListing(request, response, request.matches[2]);
                         });
    server_.server().Get("/" + repo + "/resolve/main/(.+)",
                         [this](const httplib::Request& request, httplib::Response& response) {
                             record(request);
                             serveFile(request, response, request.matches[1]);
                         });
    server_.start();
}

void FakeHub::record(const httplib::Request& request) {
    std::lock_guard guard(lock_);
    requests_.push_back({request.path, request.get_header_value("Authorization"), request.get_header_value("Range"),
                         request.get_header_value("If-Range")});
}

std::vector<RecordedRequest> FakeHub::requests() const {
    std::lock_guard guard(lock_);
    return requests_;
}

std::vector<RecordedRequest> FakeHub::fileRequests() const {
    std::vector<RecordedRequest> files;
    for (const RecordedRequest& request : requests()) {
        if (request.path.find("/resolve/main/") != std::string::npos) files.push_back(request);
    }
    return files;
}

std::shared_ptr<tidewater::HubSession> FakeHub::session(std::shared_ptr<const RecordingClock> clock,
                                                        tidewater::HubLimits limits) const {
    return std::make_shared<tidewater::HubSession>(std::make_shared<platform::http::CurlTransport>(),
                                                   std::make_shared<LoopbackHubPolicy>(), std::move(clock),
                                                   std::nullopt, limits);
}

void FakeHub::serveListing(const httplib::Request& request, httplib::Response& response, const std::string& folder) {
    if (listingOverride_ && listingOverride_(request, response)) return;
    std::vector<nlohmann::json> entries;
    std::vector<fs::path> children;
    for (const auto& child : fs::directory_iterator(root_ / folder)) children.push_back(child.path());
    std::sort(children.begin(), children.end());
    for (const fs::path& child : children) {
        const std::string path = fs::relative(child, root_).generic_string();
        if (fs::is_directory(child)) {
            entries.push_back({{"type", "directory"}, {"path", path}, {"oid", "0"}});
        } else {
            entries.push_back({{"type", "file"}, {"path", path}, {"size", fs::file_size(child)}});
        }
    }
    const std::size_t start = request.has_param("cursor") ? std::stoul(request.get_param_value("cursor")) : 0;
    const std::size_t end = std::min(entries.size(), start + static_cast<std::size_t>(pageSize_));
    nlohmann::json page = nlohmann::json::array();
    for (std::size_t i = start; i < end; ++i) page.push_back(entries[i]);
    if (end < entries.size()) {
        response.set_header("Link", "<" + server_.url(request.path) + "?cursor=" + std::to_string(end) +
                                        ">; rel=\"next\"");
    }
    response.set_content(page.dump(), "application/json");
}

void FakeHub::serveFile(const httplib::Request& request, httplib::Response& response, const std::string& path) {
    takeOverRanges(request);
    int number = 0;
    {
        std::lock_guard guard(lock_);
        number = ++fileRequestCount_;
    }
    if (fileOverride_ && fileOverride_(request, response, number)) return;
    const fs::path file = root_ / path;
    if (!fs::is_regular_file(file)) {
        response.status = 404;
        response.set_content("Entry not found", "text/plain");
        return;
    }
    const std::string content = contentsOf(file);
    const std::string etag = etagOf(content);
    response.set_header("ETag", etag);
    const std::string range = request.get_header_value("Range");
    const bool resumable = !range.empty() && request.get_header_value("If-Range") == etag;
    if (resumable && range.starts_with("bytes=")) {
        const std::size_t from = std::stoul(range.substr(6));
        response.status = 206;
        response.set_header("Content-Range", "bytes " + std::to_string(from) + "-" +
                                                 std::to_string(content.size() - 1) + "/" +
                                                 std::to_string(content.size()));
        response.set_content(content.substr(from), "application/octet-stream");
        return;
    }
    response.status = 200;
    response.set_content(content, "application/octet-stream");
}

}  // namespace hubtests
