#include "tests/AudioCommon/Download/FakeHub.hpp"

#include <nlohmann/json.hpp>

namespace audiocommon::testing {
namespace {

class LoopbackPolicy : public HubAccessPolicy {
public:
    explicit LoopbackPolicy(std::string endpoint) : endpoint_(std::move(endpoint)) {}
    std::string endpoint() const override { return endpoint_; }
    bool allowsPlainHttp(const platform::http::Url& url) const override { return url.host == "127.0.0.1"; }

private:
    std::string endpoint_;
};

}  // namespace

FakeHub::FakeHub(std::string id) : modelId(std::move(id)) {}

FakeHub::~FakeHub() {
    {
        std::lock_guard guard(lock_);
        releasing_ = true;
    }
    released_.notify_all();
}

void FakeHub::record(std::vector<std::string>& into, const httplib::Request& request) {
    std::lock_guard guard(lock_);
    into.push_back(request.has_header("Authorization") ? request.get_header_value("Authorization") : "");
}

std::vector<std::string> FakeHub::authorizations() {
    std::lock_guard guard(lock_);
    return authorizations_;
}

std::vector<std::string> FakeHub::cdnAuthorizations() {
    std::lock_guard guard(lock_);
    return cdnAuthorizations_;
}

std::shared_ptr<const HubAccessPolicy> FakeHub::policy() const {
    return std::make_shared<LoopbackPolicy>(hub_.url(""));
}

void FakeHub::start() {
    hub_.server().Get("/api/models/" + modelId + "/revision/main", [this](const httplib::Request& request, httplib::Response& response) {
        record(authorizations_, request);
        if (++listingRequests <= failingListings) {
            response.status = 500;
            return;
        }
        nlohmann::json siblings = nlohmann::json::array();
        for (const auto& [name, body] : files) siblings.push_back({{"rfilename", name}});
        response.set_content(nlohmann::json{{"siblings", siblings}}.dump(), "application/json");
    });
    hub_.server().Get(R"(/([^/]+/[^/]+)/resolve/main/(.+))", [this](const httplib::Request& request, httplib::Response& response) {
        record(authorizations_, request);
        ++fileRequests;
        const std::string name = request.matches[2];
        if (name == redirectedFile) {
            response.status = 302;
            response.set_header("Location", cdn_.url("/blobs/" + name));
            return;
        }
        auto file = files.find(name);
        if (file == files.end()) {
            response.status = 404;
            return;
        }
        if (name != stallingFile) {
            response.set_content(file->second, "application/octet-stream");
            return;
        }
        response.set_chunked_content_provider("application/octet-stream", [this](std::size_t, httplib::DataSink& sink) {
            sink.write("partial", 7);
            std::unique_lock guard(lock_);
            released_.wait(guard, [this] { return releasing_; });
            return false;
        });
    });
    cdn_.server().Get(R"(/blobs/(.+))", [this](const httplib::Request& request, httplib::Response& response) {
        record(cdnAuthorizations_, request);
        response.set_content(files.at(request.matches[1]), "application/octet-stream");
    });
    cdn_.start();
    hub_.start();
}

}  // namespace audiocommon::testing
