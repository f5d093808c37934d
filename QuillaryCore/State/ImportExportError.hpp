#pragma once

#include <cstdint>
#include <string>

#include "Platform/Errors/Error.hpp"
#include "QuillaryCore/State/ExportEnvelope.hpp"

namespace quillary {

// Why a bundle could not be written or read. what() is the text the export
// card shows; each case carries only what its text names.
class ImportExportError : public platform::Error {
public:
    enum class Kind { wrongApp, wrongKind, unsupportedVersion, encodingFailed, decodingFailed, payloadMismatch };

    static ImportExportError wrongApp(std::string app);
    static ImportExportError wrongKind(ExportKind expected, ExportKind got);
    static ImportExportError unsupportedVersion(std::int64_t version);
    static ImportExportError encodingFailed(std::string description);
    static ImportExportError decodingFailed(std::string description);
    static ImportExportError payloadMismatch();

    Kind kind() const { return kind_; }
    // The app text of wrongApp, the description of encodingFailed and
    // decodingFailed; empty otherwise.
    const std::string& detail() const { return detail_; }
    ExportKind expected() const { return expected_; }
    ExportKind got() const { return got_; }
    std::int64_t version() const { return version_; }

    std::string logDescription() const override;

private:
    ImportExportError(Kind kind, std::string message);

    Kind kind_;
    std::string detail_;
    ExportKind expected_ = ExportKind::settings;
    ExportKind got_ = ExportKind::settings;
    std::int64_t version_ = 0;
};

}  // namespace quillary
