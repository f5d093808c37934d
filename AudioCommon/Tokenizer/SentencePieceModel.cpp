#include "AudioCommon/Tokenizer/SentencePieceModel.hpp"

#include <cstring>
#include <limits>

#include "Platform/Files/FileIO.hpp"
#include "Platform/Unicode/UTF8.hpp"

namespace audiocommon {
namespace {

// Protocol Buffers wire format, read within the bounds of the data: a field,
// a length or a varint cut off by the end ends the read there.
class WireReader {
public:
    explicit WireReader(std::string_view data) : data_(data) {}

    bool atEnd() const { return position_ >= data_.size(); }

    std::optional<std::uint64_t> varint() {
        std::uint64_t value = 0;
        for (int shift = 0; position_ < data_.size(); shift += 7) {
            auto byte = static_cast<unsigned char>(data_[position_++]);
            if (shift < 64) value |= static_cast<std::uint64_t>(byte & 0x7F) << shift;
            if ((byte & 0x80) == 0) return value;
        }
        return std::nullopt;
    }

    std::optional<std::string_view> bytes(std::uint64_t count) {
        if (count > data_.size() - position_) return std::nullopt;
        std::string_view taken = data_.substr(position_, count);
        position_ += count;
        return taken;
    }

    std::optional<std::string_view> lengthDelimited() {
        auto length = varint();
        return length ? bytes(*length) : std::nullopt;
    }

    // Skips one field's value; false for the group wire types 3 and 4, the
    // unknown 6 and 7, and a value cut off by the end.
    bool skip(std::uint64_t wireType) {
        switch (wireType) {
            case 0: return varint().has_value();
            case 1: return bytes(8).has_value();
            case 2: return lengthDelimited().has_value();
            case 5: return bytes(4).has_value();
            default: return false;
        }
    }

private:
    std::string_view data_;
    std::size_t position_ = 0;
};

SentencePieceModel::Piece readPiece(std::string_view message) {
    SentencePieceModel::Piece piece;
    WireReader reader(message);
    while (!reader.atEnd()) {
        auto key = reader.varint();
        if (!key) break;
        std::uint64_t field = *key >> 3, wireType = *key & 7;
        if (field == 1 && wireType == 2) {
            auto text = reader.lengthDelimited();
            if (!text) break;
            if (platform::unicode::isValidUTF8(*text)) piece.text = std::string(*text);
        } else if (field == 2 && wireType == 5) {
            auto raw = reader.bytes(4);
            if (!raw) break;
            std::uint32_t bits = 0;
            for (int i = 3; i >= 0; --i) bits = (bits << 8) | static_cast<unsigned char>((*raw)[i]);
            std::memcpy(&piece.score, &bits, sizeof bits);
        } else if (field == 3 && wireType == 0) {
            auto type = reader.varint();
            if (!type) break;
            // Negative numbers arrive as ten-byte two's complement varints.
            auto value = static_cast<std::int64_t>(*type);
            if (value >= std::numeric_limits<std::int32_t>::min() && value <= std::numeric_limits<std::int32_t>::max()) {
                piece.type = static_cast<std::int32_t>(value);
            }
        } else if (!reader.skip(wireType)) {
            break;
        }
    }
    return piece;
}

}  // namespace

std::optional<PieceType> SentencePieceModel::Piece::pieceType() const {
    if (type < 1 || type > 6) return std::nullopt;
    return static_cast<PieceType>(type);
}

bool SentencePieceModel::Piece::isControlOrUnknown() const {
    return type == 2 || type == 3 || type == 5 || type == 6;
}

SentencePieceModel::SentencePieceModel(const std::filesystem::path& file)
    : SentencePieceModel(fromData(platform::files::readFile(file))) {}

SentencePieceModel SentencePieceModel::fromData(std::string_view data) {
    std::vector<Piece> pieces;
    WireReader reader(data);
    while (!reader.atEnd()) {
        auto key = reader.varint();
        if (!key) break;
        std::uint64_t field = *key >> 3, wireType = *key & 7;
        if (field == 1 && wireType == 2) {
            auto message = reader.lengthDelimited();
            if (!message) break;
            pieces.push_back(readPiece(*message));
        } else if (!reader.skip(wireType)) {
            break;
        }
    }
    if (pieces.empty()) throw SentencePieceModelError::emptyModel();
    return SentencePieceModel(std::move(pieces));
}

std::optional<SentencePieceModel::Piece> SentencePieceModel::operator[](std::int64_t position) const {
    if (position < 0 || position >= static_cast<std::int64_t>(pieces_.size())) return std::nullopt;
    return pieces_[static_cast<std::size_t>(position)];
}

SentencePieceModelError SentencePieceModelError::invalidFile(const std::filesystem::path& file) {
    return {Kind::invalidFile, "Could not read SentencePiece model at " + file.string()};
}

SentencePieceModelError SentencePieceModelError::emptyModel() {
    return {Kind::emptyModel, "SentencePiece model contained no pieces"};
}

}  // namespace audiocommon
