#include "tests/QuillaryQwen/TinyQwenModels.hpp"

#include "AudioCommon/Download/HuggingFaceDownloader.hpp"
#include "QuillaryQwen/QwenProvisioning.hpp"
#include "tests/Qwen3ASR/TinyModels.hpp"

namespace quillary::qwen::testing {
namespace {

namespace fs = std::filesystem;
namespace downloader = audiocommon::HuggingFaceDownloader;
const std::vector<std::string> kTokenizerFiles = {"vocab.json", "merges.txt", "tokenizer_config.json"};

Files readFolder(const fs::path& folder) {
    Files files;
    for (const auto& entry : fs::directory_iterator(folder))
        files[entry.path().filename().string()] = testsupport::readFile(entry.path());
    return files;
}

Files generated(const std::string& kind, int seed, int token) {
    testsupport::TempDir folder;
    qwen3asr::testing::writeModelWeights(folder.path(), kind, seed, token);
    qwen3asr::testing::writeTokenizerFiles(folder.path());
    // Trailing bytes after the tensors are ignored by the reader.
    fs::resize_file(folder / "model.safetensors", QwenProvisioning::minimumWeightsBytes + 4096);
    return readFolder(folder.path());
}

fs::path fetched(const std::string& modelId, const std::shared_ptr<const audiocommon::HubAccessPolicy>& policy,
                 const std::vector<std::string>& extra, const QwenModelSource::Progress& progress,
                 std::stop_token stop) {
    const downloader::DownloadContext context{{nullptr, policy}, stop};
    const fs::path folder = downloader::getCacheDirectory(modelId, std::nullopt, "son-vale", context);
    downloader::downloadWeights(modelId, folder, extra, false, std::vector<int>{}, progress, context);
    return folder;
}

}  // namespace

const Files& tinyRecognizerFiles() {
    static const Files files = generated("echo", 3, qwen3asr::testing::loadTokenizer()->getTokenId("Hello").value());
    return files;
}

const Files& tinyAlignerFiles() {
    static const Files files = generated("aligner", 21, 0);
    return files;
}

TinyQwenHubs::TinyQwenHubs(const std::string& recognizerId, const std::string& alignerId, bool serveAligner)
    : recognizer(recognizerId), aligner(alignerId) {
    recognizer.files = tinyRecognizerFiles();
    if (serveAligner) aligner.files = tinyAlignerFiles();
    recognizer.start();
    aligner.start();
}

TinyModelSource::TinyModelSource(const TinyQwenHubs& hubs)
    : recognizerPolicy_(hubs.recognizer.policy()), alignerPolicy_(hubs.aligner.policy()) {}

std::shared_ptr<qwen3asr::Qwen3ASRModel> TinyModelSource::loadRecognizer(const std::string& modelId,
                                                                         const Progress& progress,
                                                                         std::stop_token stop) const {
    ++recognizerLoads;
    if (beforeRecognizer) beforeRecognizer(stop);
    const fs::path folder = fetched(modelId, recognizerPolicy_, kTokenizerFiles, progress, stop);
    auto model = qwen3asr::Qwen3ASRModel::fromFolder(modelId, folder, qwen3asr::testing::tinyEncoderConfig(),
                                                     qwen3asr::testing::tinyDecoderConfig());
    if (progress) progress(1.0);
    return model;
}

std::shared_ptr<qwen3asr::Qwen3ForcedAligner> TinyModelSource::loadAligner(const std::string& modelId,
                                                                           std::stop_token stop) const {
    ++alignerLoads;
    if (alignerOverride) return alignerOverride();
    const fs::path folder = fetched(modelId, alignerPolicy_, kTokenizerFiles, {}, stop);
    return qwen3asr::Qwen3ForcedAligner::fromFolder(modelId, folder, qwen3asr::testing::tinyEncoderConfig(),
                                                    qwen3asr::testing::tinyDecoderConfig(), true);
}

}  // namespace quillary::qwen::testing
