#include "QuillaryCore/Pipeline/PipelinePhase.hpp"

namespace quillary {

std::string_view rawValue(PipelinePhase phase) {
    switch (phase) {
        case PipelinePhase::download: return "download";
        case PipelinePhase::ocr: return "ocr";
        case PipelinePhase::transcribe: return "transcribe";
        case PipelinePhase::library: return "library";
        case PipelinePhase::finalize: return "finalize";
    }
    return "download";
}

}  // namespace quillary
