#include "QuillaryCore/Pipeline/Engines/Sidecars.hpp"

namespace quillary {

Sidecars Sidecars::from(const Settings& settings) {
    return Sidecars{.srt = settings.saveSrt,
                    .txt = settings.saveTxt,
                    .html = settings.saveHtml,
                    .okf = settings.saveOkf,
                    .vtt = settings.saveVtt,
                    .csv = settings.saveCsv};
}

Sidecars Sidecars::all() { return Sidecars{.srt = true, .txt = true, .html = true, .okf = true, .vtt = true, .csv = true}; }

}  // namespace quillary
