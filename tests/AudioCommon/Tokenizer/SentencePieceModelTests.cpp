#include <cstdlib>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "AudioCommon/Tokenizer/SentencePieceModel.hpp"
#include "Platform/Files/FileError.hpp"
#include "tests/TestSupport/TempDir.hpp"

namespace audiocommon {
namespace {

using testsupport::TempDir;

struct Written {
    std::filesystem::path model;
    nlohmann::json expected;
};

Written writeModel(const TempDir& folder, const std::string& caseName) {
    Written written{folder / (caseName + ".model"), {}};
    std::string command = "/usr/bin/python3 " + std::string(QUILLARY_SOURCE_DIR) +
                          "/tests/AudioCommon/Tokenizer/make_sentencepiece.py " + caseName + " " +
                          written.model.string() + " " + (folder / "expected.json").string();
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    written.expected = nlohmann::json::parse(testsupport::readFile(folder / "expected.json"));
    return written;
}

TEST(SentencePieceModelTest, PiecesReadBackAsTheScriptWroteThem) {
    for (const char* caseName : {"settings-first", "settings-last", "odd-pieces", "truncated"}) {
        TempDir folder;
        Written written = writeModel(folder, caseName);
        SentencePieceModel model(written.model);
        ASSERT_EQ(model.count(), written.expected.size()) << caseName;
        for (std::size_t i = 0; i < model.count(); ++i) {
            const auto& piece = model.pieces()[i];
            EXPECT_EQ(piece.text, written.expected[i][0].get<std::string>()) << caseName << " " << i;
            EXPECT_EQ(piece.score, written.expected[i][1].get<float>()) << caseName << " " << i;
            EXPECT_EQ(piece.type, written.expected[i][2].get<int>()) << caseName << " " << i;
        }
    }
}

TEST(SentencePieceModelTest, PieceTypesAndTheControlOrUnknownRule) {
    struct Case { std::int32_t type; std::optional<PieceType> pieceType; bool controlOrUnknown; };
    for (Case c : {Case{1, PieceType::normal, false}, Case{2, PieceType::unknown, true},
                   Case{3, PieceType::control, true}, Case{4, PieceType::userDefined, false},
                   Case{5, PieceType::unused, true}, Case{6, PieceType::byte, true}, Case{0, std::nullopt, false},
                   Case{9, std::nullopt, false}, Case{-2, std::nullopt, false}}) {
        SentencePieceModel::Piece piece{"x", 0, c.type};
        EXPECT_EQ(piece.pieceType(), c.pieceType) << c.type;
        EXPECT_EQ(piece.isControlOrUnknown(), c.controlOrUnknown) << c.type;
    }
}

TEST(SentencePieceModelTest, IndexingOutsideTheListGivesNothing) {
    TempDir folder;
    SentencePieceModel model(writeModel(folder, "settings-first").model);
    EXPECT_EQ(model[0]->text, "<unk>");
    EXPECT_EQ(model[static_cast<std::int64_t>(model.count()) - 1]->text, "\u2581\u4f60\u597d");
    EXPECT_FALSE(model[-1].has_value());
    EXPECT_FALSE(model[static_cast<std::int64_t>(model.count())].has_value());
}

TEST(SentencePieceModelTest, DataWithoutPiecesIsAnEmptyModel) {
    TempDir folder;
    for (std::string data : {std::string(), std::string("\x12\x02\x08\x01", 4), std::string("\x80\x80", 2)}) {
        try {
            SentencePieceModel::fromData(data);
            ADD_FAILURE() << "read pieces from " << data.size() << " bytes";
        } catch (const SentencePieceModelError& error) {
            EXPECT_EQ(error.kind(), SentencePieceModelError::Kind::emptyModel);
            EXPECT_STREQ(error.what(), "SentencePiece model contained no pieces");
        }
    }
    EXPECT_THROW(SentencePieceModel(writeModel(folder, "group-first").model), SentencePieceModelError);
    EXPECT_THROW(SentencePieceModel(folder / "missing.model"), platform::files::FileError);
}

}  // namespace
}  // namespace audiocommon
