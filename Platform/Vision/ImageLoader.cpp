#include "Platform/Vision/ImageLoader.hpp"

#include <fstream>
#include <mutex>
#include <utility>

#include <leptonica/allheaders.h>
#include <libheif/heif.h>

namespace platform::vision {
namespace {

// Leptonica reports every unreadable file on stderr; the callers handle it.
void quietLeptonica() {
    static std::once_flag once;
    std::call_once(once, [] { setMsgSeverity(L_SEVERITY_NONE); });
}

bool looksLikeHEIF(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    unsigned char header[32] = {};
    in.read(reinterpret_cast<char*>(header), sizeof header);
    const auto length = static_cast<int>(in.gcount());
    if (length < 12) return false;
    heif_filetype_result type = heif_check_filetype(header, length);
    return type == heif_filetype_yes_supported || type == heif_filetype_maybe;
}

struct HeifResources {
    heif_context* context = heif_context_alloc();
    heif_image_handle* handle = nullptr;
    heif_image* image = nullptr;
    ~HeifResources() {
        if (image != nullptr) heif_image_release(image);
        if (handle != nullptr) heif_image_handle_release(handle);
        heif_context_free(context);
    }
};

Pix* decodeHEIF(const std::filesystem::path& path) {
    HeifResources heif;
    if (heif.context == nullptr) return nullptr;
    if (heif_context_read_from_file(heif.context, path.c_str(), nullptr).code != heif_error_Ok) return nullptr;
    if (heif_context_get_primary_image_handle(heif.context, &heif.handle).code != heif_error_Ok) return nullptr;
    if (heif_decode_image(heif.handle, &heif.image, heif_colorspace_RGB, heif_chroma_interleaved_RGBA, nullptr).code !=
        heif_error_Ok) {
        return nullptr;
    }
    int stride = 0;
    const uint8_t* plane = heif_image_get_plane_readonly(heif.image, heif_channel_interleaved, &stride);
    const int width = heif_image_get_width(heif.image, heif_channel_interleaved);
    const int height = heif_image_get_height(heif.image, heif_channel_interleaved);
    if (plane == nullptr || width <= 0 || height <= 0) return nullptr;
    Pix* pix = pixCreate(width, height, 32);
    if (pix == nullptr) return nullptr;
    l_uint32* data = pixGetData(pix);
    const l_int32 wordsPerLine = pixGetWpl(pix);
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = plane + static_cast<ptrdiff_t>(y) * stride;
        l_uint32* line = data + static_cast<ptrdiff_t>(y) * wordsPerLine;
        for (int x = 0; x < width; ++x) {
            const uint8_t* p = row + 4 * x;
            line[x] = (l_uint32(p[0]) << 24) | (l_uint32(p[1]) << 16) | (l_uint32(p[2]) << 8) | l_uint32(p[3]);
        }
    }
    return pix;
}

}  // namespace

DecodedImage::DecodedImage(Pix* pix) : pix_(pix) {}

DecodedImage::~DecodedImage() {
    if (pix_ != nullptr) pixDestroy(&pix_);
}

DecodedImage::DecodedImage(DecodedImage&& other) noexcept : pix_(std::exchange(other.pix_, nullptr)) {}

DecodedImage& DecodedImage::operator=(DecodedImage&& other) noexcept {
    if (this != &other) {
        if (pix_ != nullptr) pixDestroy(&pix_);
        pix_ = std::exchange(other.pix_, nullptr);
    }
    return *this;
}

std::optional<DecodedImage> loadImage(const std::filesystem::path& path) {
    quietLeptonica();
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) return std::nullopt;
    Pix* pix = looksLikeHEIF(path) ? decodeHEIF(path) : pixRead(path.c_str());
    if (pix == nullptr) return std::nullopt;
    return DecodedImage(pix);
}

std::optional<CGImage> makeCGImage(const DecodedImage& image) {
    if (image.pix() == nullptr) return std::nullopt;
    Pix* rgba = pixConvertTo32(image.pix());
    if (rgba == nullptr) return std::nullopt;
    return CGImage(rgba);
}

}  // namespace platform::vision
