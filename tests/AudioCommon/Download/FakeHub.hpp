#pragma once

#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "AudioCommon/Download/HubAccessPolicy.hpp"
#include "tests/TestSupport/LoopbackServer.hpp"

namespace audiocommon::testing {

// A model hub on 127.0.0.1: one repository's listing and files, with
// switches for the faults the downloader must survive.
class FakeHub {
public:
    explicit FakeHub(std::string modelId);
    ~FakeHub();

    std::string modelId;
    std::map<std::string, std::string> files;
    // Listing requests answered 500 before the hub starts answering.
    int failingListings = 0;
    // Files whose body sends a few bytes and then nothing until the hub goes away.
    std::string stallingFile;
    // A file served by a redirect to another origin.
    std::string redirectedFile;

    std::atomic<int> listingRequests = 0;
    std::atomic<int> fileRequests = 0;
    std::vector<std::string> authorizations();  // the Authorization header of every request, "" when absent
    std::vector<std::string> cdnAuthorizations();

    std::shared_ptr<const HubAccessPolicy> policy() const;
    void start();

private:
    void record(std::vector<std::string>& into, const httplib::Request& request);

    std::mutex lock_;
    std::condition_variable released_;
    bool releasing_ = false;
    std::vector<std::string> authorizations_;
    std::vector<std::string> cdnAuthorizations_;
    testsupport::LoopbackServer cdn_;
    testsupport::LoopbackServer hub_;
};

}  // namespace audiocommon::testing
