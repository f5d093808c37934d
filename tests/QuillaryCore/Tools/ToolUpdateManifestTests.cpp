#include "QuillaryCore/Tools/ToolUpdateManifest.hpp"

#include <openssl/evp.h>

#include <memory>

#include <gtest/gtest.h>

#include "Platform/Crypto/Sha256.hpp"

using namespace quillary;

namespace {

std::string base64(const std::string& bytes) {
    std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    int length = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                 reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
    out.resize(static_cast<size_t>(length));
    return out;
}

// A fresh Ed25519 key pair made for the test; signs like a release would.
class Signer {
public:
    Signer() {
        EVP_PKEY_CTX* context = EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr);
        EVP_PKEY_keygen_init(context);
        EVP_PKEY* raw = nullptr;
        EVP_PKEY_keygen(context, &raw);
        EVP_PKEY_CTX_free(context);
        key_.reset(raw);
    }
    std::string publicKeyBase64() const {
        std::string bytes(32, '\0');
        size_t length = bytes.size();
        EVP_PKEY_get_raw_public_key(key_.get(), reinterpret_cast<unsigned char*>(bytes.data()), &length);
        return base64(bytes);
    }
    std::string sign(const std::string& message) const {
        std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
        EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, key_.get());
        std::string signature(64, '\0');
        size_t length = signature.size();
        EVP_DigestSign(context.get(), reinterpret_cast<unsigned char*>(signature.data()), &length,
                       reinterpret_cast<const unsigned char*>(message.data()), message.size());
        return signature;
    }

private:
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key_{nullptr, &EVP_PKEY_free};
};

const std::string kPayload = R"({"tool":"yt-dlp","version":"2026.08.01","url":"https://example.com/yt-dlp","sha256":"ab"})";

}  // namespace

TEST(ToolUpdateManifest, SignedBytesVerifyAndTamperedOnesDoNot) {
    Signer signer;
    const std::string signature = signer.sign(kPayload);
    const std::string key = signer.publicKeyBase64();
    EXPECT_TRUE(ToolUpdateManifest::verify(kPayload, signature, key));

    std::string tampered = kPayload;
    tampered.replace(tampered.find("2026.08.01"), 10, "2026.08.02");
    EXPECT_FALSE(ToolUpdateManifest::verify(tampered, signature, key));
    EXPECT_FALSE(ToolUpdateManifest::verify(kPayload + " ", signature, key));
    EXPECT_FALSE(ToolUpdateManifest::verify(kPayload, signature, key + "\n"));
    EXPECT_FALSE(ToolUpdateManifest::verify(kPayload, signature, base64(std::string(31, 'k'))));
    EXPECT_FALSE(ToolUpdateManifest::verify(kPayload, signature, base64(std::string(33, 'k'))));
    EXPECT_FALSE(ToolUpdateManifest::verify(kPayload, signature, Signer().publicKeyBase64()));
}

TEST(ToolUpdateManifest, DecodesStrictly) {
    ToolUpdateManifest manifest = ToolUpdateManifest::decode(R"({"tool":"t","version":"1","url":"u","sha256":"s","x":1})");
    EXPECT_EQ(manifest, (ToolUpdateManifest{"t", "1", "u", "s"}));
    EXPECT_EQ(ToolUpdateManifest::decode(manifest.encoded()), manifest);
    for (const char* bad : {R"({"tool":"t","version":"1","url":"u"})", R"({"tool":"t","version":1,"url":"u","sha256":"s"})",
                            "not json", "[]"}) {
        try {
            ToolUpdateManifest::decode(bad);
            ADD_FAILURE() << bad;
        } catch (const ToolManifestError& error) {
            EXPECT_EQ(error.kind(), ToolManifestError::Kind::malformed);
        }
    }
}

TEST(ToolUpdateManifest, EvaluateAndValidate) {
    ToolUpdateManifest manifest{"t", "1.2", "u", platform::crypto::sha256Hex("build")};
    EXPECT_EQ(ToolUpdateState::evaluate(manifest, "1.2").kind, ToolUpdateState::Kind::upToDate);
    EXPECT_EQ(ToolUpdateState::evaluate(manifest, "1.2.0"), (ToolUpdateState{ToolUpdateState::Kind::updateAvailable, manifest, ""}));
    ToolUpdateManifest composed{"t", "caf\xC3\xA9", "u", "s"};
    EXPECT_EQ(ToolUpdateState::evaluate(composed, "cafe\xCC\x81").kind, ToolUpdateState::Kind::upToDate);

    std::string upper = manifest.sha256;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_FALSE(ToolUpdateManifest::validateDownloaded("build", upper));
    EXPECT_EQ(ToolUpdateManifest::validateDownloaded("build", ""), ToolManifestError(ToolManifestError::Kind::shaMismatch));
    EXPECT_FALSE(ToolUpdateManifest::validateMachO("/x", [](const auto&) { return true; }));
    EXPECT_EQ(ToolUpdateManifest::validateMachO("/x", [](const auto&) { return false; }),
              ToolManifestError(ToolManifestError::Kind::archMismatch));
}
