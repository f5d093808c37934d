#include "QuillaryCore/State/ImportExportError.hpp"

#include <fmt/format.h>

namespace quillary {

ImportExportError::ImportExportError(Kind kind, std::string message)
    : platform::Error(std::move(message)), kind_(kind) {}

ImportExportError ImportExportError::wrongApp(std::string app) {
    ImportExportError error(Kind::wrongApp, fmt::format("This file was exported from '{}', not quillary.", app));
    error.detail_ = std::move(app);
    return error;
}

ImportExportError ImportExportError::wrongKind(ExportKind expected, ExportKind got) {
    ImportExportError error(Kind::wrongKind, fmt::format("Expected a {} export file, but got a {} file.",
                                                         rawValue(expected), rawValue(got)));
    error.expected_ = expected;
    error.got_ = got;
    return error;
}

ImportExportError ImportExportError::unsupportedVersion(std::int64_t version) {
    ImportExportError error(Kind::unsupportedVersion,
                            fmt::format("Export file version {} is not supported by this version of quillary.", version));
    error.version_ = version;
    return error;
}

ImportExportError ImportExportError::encodingFailed(std::string description) {
    ImportExportError error(Kind::encodingFailed, "Could not encode export data: " + description);
    error.detail_ = std::move(description);
    return error;
}

ImportExportError ImportExportError::decodingFailed(std::string description) {
    ImportExportError error(Kind::decodingFailed, "Could not read the import file: " + description);
    error.detail_ = std::move(description);
    return error;
}

ImportExportError ImportExportError::payloadMismatch() {
    return ImportExportError(Kind::payloadMismatch, "The file's payload does not match its declared kind.");
}

std::string ImportExportError::logDescription() const {
    switch (kind_) {
        case Kind::wrongApp: return fmt::format("wrongApp(\"{}\")", detail_);
        case Kind::wrongKind: return fmt::format("wrongKind(expected: {}, got: {})", rawValue(expected_), rawValue(got_));
        case Kind::unsupportedVersion: return fmt::format("unsupportedVersion({})", version_);
        case Kind::encodingFailed: return fmt::format("encodingFailed(\"{}\")", detail_);
        case Kind::decodingFailed: return fmt::format("decodingFailed(\"{}\")", detail_);
        case Kind::payloadMismatch: return "payloadMismatch";
    }
    return what();
}

}  // namespace quillary
