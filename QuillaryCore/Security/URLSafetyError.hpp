#pragma once

#include <string>

#include "Platform/Errors/Error.hpp"

namespace quillary {

// Why an address may not be fetched.
class URLSafetyError : public platform::Error {
public:
    enum class Kind { refusedScheme, privateHost, empty, noHost };

    static URLSafetyError refusedScheme(std::string scheme);
    static URLSafetyError privateHost(std::string host);
    static URLSafetyError empty();
    static URLSafetyError noHost();

    Kind kind() const { return kind_; }
    // The lower-cased scheme or the host, for the two cases that carry one.
    const std::string& detail() const { return detail_; }
    // The case name and its text: privateHost("10.0.0.1").
    std::string logDescription() const override;

private:
    URLSafetyError(Kind kind, std::string detail, std::string message);
    Kind kind_;
    std::string detail_;
};

}  // namespace quillary
