#pragma once

#include <optional>
#include <string>
#include <vector>

namespace platform::vision {

enum class BarcodeSymbology { qr, aztec, dataMatrix };

struct BarcodeObservation {
    BarcodeSymbology symbology = BarcodeSymbology::qr;
    std::optional<std::string> payloadStringValue;
};

// Barcode detection on zxing-cpp, limited to the given symbologies.
struct DetectBarcodesRequest {
    std::vector<BarcodeSymbology> symbologies;
    std::optional<std::vector<BarcodeObservation>> results;
};

}  // namespace platform::vision
