#pragma once

#include <string>

#include "Platform/Errors/Error.hpp"

namespace quillary {

// What the Notion API answered that is not a page id. The text shown for
// it (what()) is the case with its payload, httpError(status: 401, body:
// "…") or invalidResponse, so the API's own explanation reaches the user.
class NotionError : public platform::Error {
public:
    enum class Kind { httpError, invalidResponse };

    static NotionError httpError(int status, std::string body);
    static NotionError invalidResponse();

    Kind kind() const { return kind_; }
    int status() const { return status_; }
    const std::string& body() const { return body_; }

    bool operator==(const NotionError& other) const {
        return kind_ == other.kind_ && status_ == other.status_ && body_ == other.body_;
    }

private:
    NotionError(Kind kind, int status, std::string body);

    Kind kind_;
    int status_;
    std::string body_;
};

}  // namespace quillary
