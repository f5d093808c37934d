#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Errors/Error.hpp"

namespace audiocommon {

enum class PieceType : std::int32_t { normal = 1, unknown = 2, control = 3, userDefined = 4, unused = 5, byte = 6 };

// The vocabulary of a SentencePiece model file: its pieces in file order, so
// a piece's position is its id. A reader only; it does not segment text.
class SentencePieceModel {
public:
    struct Piece {
        std::string text;
        float score = 0;
        std::int32_t type = 1;

        // Nothing for raw types outside 1 to 6.
        std::optional<PieceType> pieceType() const;
        // Unknown, control, unused and byte pieces.
        bool isControlOrUnknown() const;
        bool operator==(const Piece&) const = default;
    };

    // Throws the file layer's FileError, or SentencePieceModelError (emptyModel).
    explicit SentencePieceModel(const std::filesystem::path& file);
    // The serialized model message; throws SentencePieceModelError (emptyModel).
    static SentencePieceModel fromData(std::string_view data);

    const std::vector<Piece>& pieces() const { return pieces_; }
    std::size_t count() const { return pieces_.size(); }
    // Nothing for a position outside the list.
    std::optional<Piece> operator[](std::int64_t position) const;

private:
    explicit SentencePieceModel(std::vector<Piece> pieces) : pieces_(std::move(pieces)) {}

    std::vector<Piece> pieces_;
};

class SentencePieceModelError : public platform::Error {
public:
    enum class Kind { invalidFile, emptyModel };

    // "Could not read SentencePiece model at " + the path.
    static SentencePieceModelError invalidFile(const std::filesystem::path& file);
    // "SentencePiece model contained no pieces"
    static SentencePieceModelError emptyModel();

    Kind kind() const { return kind_; }

private:
    SentencePieceModelError(Kind kind, const std::string& description) : Error(description), kind_(kind) {}

    Kind kind_;
};

}  // namespace audiocommon
