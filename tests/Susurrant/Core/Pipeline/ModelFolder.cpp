#include "tests/Susurrant/Core/Pipeline/ModelFolder.hpp"

#include <gtest/gtest.h>

#include "tests/Susurrant/Support/EnglishWhisperVocabulary.hpp"
#include "tests/Susurrant/Support/WhisperBundles.hpp"
#include "tests/TestSupport/TempDir.hpp"

namespace susurrant::testing {

namespace fs = std::filesystem;

namespace {

const testsupport::TempDir& generationFolder() {
    static const testsupport::TempDir base;
    return base;
}

}  // namespace

const fs::path& generatedWhisperFolder() {
    static const fs::path folder = [] {
        const fs::path bundles = generationFolder().path() / "bundles";
        fs::create_directories(bundles);
        generateWhisperBundles(bundles, "test");
        writeEnglishWhisperTokenizer(bundles);
        return bundles;
    }();
    return folder;
}

const fs::path& generatedModelFolder() {
    static const fs::path folder = [] {
        const fs::path bundles = generatedWhisperFolder();
        const fs::path models = generationFolder().path() / "models";
        fs::create_directories(models);
        for (const char* name : {"MelSpectrogram.mlmodelc", "AudioEncoder.mlmodelc"}) {
            fs::copy(bundles / name, models / name, fs::copy_options::recursive);
        }
        fs::copy(bundles / "LookupDecoder-fp16.mlmodelc", models / "TextDecoder.mlmodelc", fs::copy_options::recursive);
        writeEnglishWhisperTokenizer(models);
        return models;
    }();
    return folder;
}

fs::path copyOfModelFolder(const fs::path& parent) {
    const fs::path copy = parent / "models";
    fs::copy(generatedModelFolder(), copy, fs::copy_options::recursive);
    return copy;
}

SusurrantConfig localConfig(const fs::path& folder) {
    SusurrantConfig config;
    config.modelFolder = folder.string();
    config.download = false;
    config.verbose = true;
    config.logLevel = hollowfen::Logging::LogLevel::debug;
    return config;
}

}  // namespace susurrant::testing
