#pragma once

#include <string_view>

namespace quillary {

// The step of a pipeline run that failed. The text form leads the stored
// error text ("[download] permanent: …"), goes into the failure's log line
// and picks the error category when the message does not.
enum class PipelinePhase {
    download,
    ocr,
    transcribe,
    library,
    finalize,
};

std::string_view rawValue(PipelinePhase phase);

}  // namespace quillary
