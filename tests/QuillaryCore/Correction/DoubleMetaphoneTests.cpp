#include "QuillaryCore/Correction/DoubleMetaphone.hpp"

#include <gtest/gtest.h>

using namespace quillary;

namespace quillary::DoubleMetaphone {
void PrintTo(const Codes& codes, std::ostream* out) { *out << codes.primary << " / " << codes.secondary; }
}  // namespace quillary::DoubleMetaphone

TEST(DoubleMetaphone, RuleTable) {
    struct Case {
        const char* word;
        const char* primary;
        const char* secondary;
    };
    const Case cases[] = {
        {"", "", ""},
        {"123 !?", "", ""},
        {"東京", "", ""},
        {"Smith", "SM0", "SMT"},
        {"Schmidt", "XMT", "XMT"},
        {"Thomas", "0MS", "TMS"},
        {"Müller", "MLR", "MLR"},
        {"Xavier", "SFR", "SFR"},
        {"Knight", "NT", "NT"},
        {"Jose", "HS", "HS"},
        {"Raj", "RJ", "R"},
        {"Jan", "JN", "AN"},
        {"Cohen", "KHN", "KHN"},
        {"Charles", "XRLS", "KRLS"},
        {"Gnocchi", "NX", "NX"},
        {"Accent", "AKSNT", "AKSNT"},
        {"Edge", "AJ", "AJ"},
        {"Philipp", "FLP", "FLP"},
        {"Wagner", "FKNR", "FKNR"},
        {"Sugar", "XKR", "SKR"},
        {"Zhang", "JNK", "JNK"},
        {"Czerny", "SRN", "XRN"},
        {"Maximilian", "MKSMLN", "MKSMLN"},
        {"Dietrich", "TTRX", "TTRK"},
        {"Gerald", "KRLT", "JRLT"},
        {"Angela", "ANJL", "ANKL"},
        {"Hugh", "H", "H"},
        {"Ajax", "AJKS", "AHKS"},
        {"Ruiz", "RS", "RTS"},
        {"Kubernetes", "KPRNTS", "KPRNTS"},
        {"Wright", "RT", "RT"},
        {"Psychology", "SXLK", "SKLJ"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DoubleMetaphone::encode(c.word), (DoubleMetaphone::Codes{c.primary, c.secondary})) << c.word;
    }
}

TEST(DoubleMetaphone, FoldsDiacriticsAndDropsSeparators) {
    EXPECT_EQ(DoubleMetaphone::encode("José Müller"), DoubleMetaphone::encode("josemuller"));
    EXPECT_EQ(DoubleMetaphone::encode("Anna-Lena Weiß"), DoubleMetaphone::encode("annalenaweiss"));
    EXPECT_EQ(DoubleMetaphone::encode("Ångström"), DoubleMetaphone::encode("Angstrom"));
}
