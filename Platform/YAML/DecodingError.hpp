#pragma once

#include <string>
#include <vector>

#include "Platform/Errors/Error.hpp"

namespace platform::yaml {

// Where in a document a value sits: mapping keys and sequence indexes.
using CodingPath = std::vector<std::string>;

// "a.b.0.c", or "(top level)" for the empty path.
std::string codingPathText(const CodingPath& path);

// A well-formed YAML document that does not hold the record a reader expects.
class DecodingError : public platform::Error {
public:
    enum class Kind {
        keyNotFound,    // a required key is missing
        valueNotFound,  // a required value is null
        typeMismatch,   // a value of another type than expected
        dataCorrupted,  // the right type, but a value the record cannot take
    };

    DecodingError(Kind kind, CodingPath codingPath, std::string description);

    Kind kind() const { return kind_; }
    const CodingPath& codingPath() const { return codingPath_; }
    const std::string& description() const { return description_; }

private:
    Kind kind_;
    CodingPath codingPath_;
    std::string description_;
};

}  // namespace platform::yaml
