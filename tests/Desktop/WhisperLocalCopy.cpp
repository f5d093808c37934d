// Makes model files already in the hub client's download folder look fetched
// by it: each file gets the client's own record (commit, size, checksum), so
// the program counts the copy complete. Also writes the English Whisper
// tokenizer where the package would have fetched it.
//
// Usage: WhisperLocalCopy DOWNLOAD_BASE MODEL_REPO TOKENIZER_REPO
#include <cstdio>
#include <exception>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "HollowfenCore/Hub/HubLocalCopy.hpp"
#include "Platform/Crypto/Sha256.hpp"
#include "tests/Susurrant/Support/EnglishWhisperVocabulary.hpp"

namespace fs = std::filesystem;

namespace {

constexpr const char* commit = "desktop-walk";

void recordEveryFile(const fs::path& repoFolder) {
    const hollowfen::HubLocalCopy copy(repoFolder);
    for (const auto& entry : fs::recursive_directory_iterator(repoFolder)) {
        const fs::path relative = entry.path().lexically_relative(repoFolder);
        if (!entry.is_regular_file() || *relative.begin() == ".cache") continue;
        const auto digest = platform::crypto::sha256HexOfFile(entry.path());
        if (!digest) throw std::runtime_error("cannot read " + entry.path().string());
        copy.writeRecord(relative.generic_string(), {commit, *digest, entry.file_size()});
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s DOWNLOAD_BASE MODEL_REPO TOKENIZER_REPO\n", argv[0]);
        return 2;
    }
    try {
        const fs::path models = fs::path(argv[1]) / "models";
        const fs::path tokenizer = models / argv[3];
        susurrant::testing::writeEnglishWhisperTokenizer(tokenizer);
        recordEveryFile(tokenizer);
        recordEveryFile(models / argv[2]);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
