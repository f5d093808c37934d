#pragma once

#include <filesystem>
#include <string>

namespace testsupport {

// Renders one line of dark text on white with Leptonica's built-in bitmap
// font, scaled up so the recogniser reads it reliably, and writes a PNG.
void writeTextPNG(const std::filesystem::path& path, const std::string& text);
// Encodes `payload` as a QR code and writes it as a PNG.
void writeQRCodePNG(const std::filesystem::path& path, const std::string& payload);

}  // namespace testsupport
