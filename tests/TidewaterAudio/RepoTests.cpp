#include "TidewaterAudio/Repo.hpp"

#include <gtest/gtest.h>

using tidewater::Repo;

TEST(Repo, RawValuesMatchExactlyAndWholly) {
    EXPECT_EQ(Repo::fromRawValue("TidewaterInference/parakeet-tdt-0.6b-v3-coreml"), Repo(Repo::parakeetV3));
    EXPECT_EQ(Repo::fromRawValue("TidewaterInference/ls-eend-coreml/optimized/ami"), Repo(Repo::lseendAmi));
    for (const char* text : {"tidewaterinference/parakeet-tdt-0.6b-v3-coreml", "parakeet-tdt-0.6b-v3-coreml", ""}) {
        EXPECT_FALSE(Repo::fromRawValue(text)) << text;
    }
}

TEST(Repo, VariantCasesShareTheirHubRepository) {
    const Repo eou = Repo::parakeetEou320;
    EXPECT_EQ(eou.remotePath(), "TidewaterInference/parakeet-realtime-eou-120m-coreml");
    EXPECT_EQ(eou.subPath(), "320ms");
    EXPECT_EQ(eou.folderName(), "parakeet-eou-streaming/320ms");
    const Repo streaming = Repo::nemotronStreaming560;
    EXPECT_EQ(streaming.subPath(), "nemotron_coreml_560ms");
    EXPECT_TRUE(streaming.name().ends_with("/560ms"));
    EXPECT_EQ(Repo(Repo::kokoro).remotePath(), Repo(Repo::kokoroAne).remotePath());
    EXPECT_EQ(Repo(Repo::kokoro).folderName(), "kokoro");
    EXPECT_EQ(Repo(Repo::kokoroAne).folderName(), "kokoro-82m-coreml/ANE");
    EXPECT_FALSE(Repo(Repo::vad).subPath());
}

TEST(Repo, DefaultFolderNamesDropTheCoreMLSuffix) {
    EXPECT_EQ(Repo(Repo::parakeetCtc110m).folderName(), "parakeet-ctc-110m-coreml");
    EXPECT_EQ(Repo(Repo::parakeetV3).folderName(), "parakeet-tdt-0.6b-v3");
    EXPECT_EQ(Repo(Repo::vad).folderName(), "silero-vad");
    EXPECT_EQ(Repo(Repo::multilingualG2p).folderName(), "charsiu-g2p-byt5");
    EXPECT_EQ(Repo(Repo::lseendDihard3).rawValue(), "TidewaterInference/ls-eend-coreml/optimized/dih3");
}

TEST(Repo, AllCasesInDeclarationOrder) {
    const auto& all = Repo::allCases();
    ASSERT_EQ(all.size(), 32u);
    EXPECT_EQ(all.front(), Repo(Repo::vad));
    EXPECT_EQ(all.back(), Repo(Repo::supertonic3));
    for (const Repo& repo : all) EXPECT_EQ(Repo::fromRawValue(repo.rawValue()), repo);
}
