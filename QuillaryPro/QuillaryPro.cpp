#include "QuillaryPro/QuillaryPro.hpp"

#include "QuillaryCore/Quillary.hpp"

namespace quillary::pro::QuillaryPro {

std::string version() { return Quillary::version(); }

}  // namespace quillary::pro::QuillaryPro
