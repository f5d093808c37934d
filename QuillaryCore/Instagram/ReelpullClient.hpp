#pragma once

#include <cstdint>
#include <stop_token>
#include <string>
#include <vector>

#include "Platform/Errors/Error.hpp"
#include "QuillaryCore/Instagram/ReelpullItem.hpp"

namespace quillary {

class ReelpullClientError : public platform::Error {
public:
    enum class Kind { subprocessFailed, outputParsingFailed, binaryNotFound };

    static ReelpullClientError subprocessFailed(std::int32_t exitCode, std::string stderrText);
    static ReelpullClientError outputParsingFailed(std::string message);
    static ReelpullClientError binaryNotFound();

    Kind kind() const { return kind_; }
    std::int32_t exitCode() const { return exitCode_; }
    // The standard error of subprocessFailed, the message of outputParsingFailed.
    const std::string& detail() const { return detail_; }
    // The case with its exit status and detail: subprocessFailed(2, "…").
    std::string logDescription() const override;

private:
    ReelpullClientError(Kind kind, std::int32_t exitCode, std::string detail, std::string message)
        : platform::Error(std::move(message)), kind_(kind), exitCode_(exitCode), detail_(std::move(detail)) {}
    Kind kind_;
    std::int32_t exitCode_;
    std::string detail_;
};

// Lists the posts of one Instagram profile, in the order the source reports them.
class ReelpullClient {
public:
    virtual ~ReelpullClient() = default;
    virtual std::vector<ReelpullItem> enumerate(const std::string& profile, std::stop_token stop = {}) const = 0;
};

}  // namespace quillary
