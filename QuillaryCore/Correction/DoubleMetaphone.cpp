#include "QuillaryCore/Correction/DoubleMetaphone.hpp"

#include <initializer_list>

#include "Platform/Unicode/CaseMapping.hpp"
#include "Platform/Unicode/Normalization.hpp"

namespace quillary::DoubleMetaphone {
namespace {

// One scan over the folded letters. Positions outside the word read as a
// blank, which matches no letter and is no vowel.
class Encoder {
public:
    explicit Encoder(std::string word) : word_(std::move(word)), last_(static_cast<int>(word_.size()) - 1) {
        slavoGermanic_ = word_.find('W') != std::string::npos || word_.find('K') != std::string::npos ||
                         word_.find("CZ") != std::string::npos;
    }

    Codes run() {
        int p = start();
        while (p <= last_) p += step(p);
        return codes_;
    }

private:
    char at(int p) const { return p >= 0 && p <= last_ ? word_[static_cast<size_t>(p)] : ' '; }
    bool isVowel(int p) const { return std::string_view("AEIOUY").find(at(p)) != std::string_view::npos && at(p) != ' '; }
    bool oneOf(int p, std::string_view letters) const { return at(p) != ' ' && letters.find(at(p)) != std::string_view::npos; }
    bool matches(int p, std::string_view pattern) const {
        if (p < 0 || p + static_cast<int>(pattern.size()) - 1 > last_) return false;
        return std::string_view(word_).substr(static_cast<size_t>(p), pattern.size()) == pattern;
    }
    bool matchesAny(int p, std::initializer_list<std::string_view> patterns) const {
        for (auto pattern : patterns) {
            if (matches(p, pattern)) return true;
        }
        return false;
    }
    void add(std::string_view both) { add(both, both); }
    void add(std::string_view primary, std::string_view secondary) {
        codes_.primary += primary;
        codes_.secondary += secondary;
    }
    int doubledOr1(int p, char letter) const { return at(p + 1) == letter ? 2 : 1; }

    int start() {
        if (matchesAny(0, {"GN", "KN", "PN", "WR", "PS"})) return 1;
        if (at(0) == 'X') {
            add("S");
            return 1;
        }
        return 0;
    }

    int step(int p) {
        switch (at(p)) {
            case 'A': case 'E': case 'I': case 'O': case 'U': case 'Y':
                if (p == 0) add("A");
                return 1;
            case 'B': add("P"); return doubledOr1(p, 'B');
            case 'C': return letterC(p);
            case 'D': return letterD(p);
            case 'F': add("F"); return doubledOr1(p, 'F');
            case 'G': return letterG(p);
            case 'H': return letterH(p);
            case 'J': return letterJ(p);
            case 'K': add("K"); return doubledOr1(p, 'K');
            case 'L': add("L"); return doubledOr1(p, 'L');
            case 'M':
                add("M");
                return at(p + 1) == 'M' || (p + 1 == last_ && matches(p - 1, "UMB")) ? 2 : 1;
            case 'N': add("N"); return doubledOr1(p, 'N');
            case 'P':
                if (at(p + 1) == 'H') {
                    add("F");
                    return 2;
                }
                add("P");
                return oneOf(p + 1, "PB") ? 2 : 1;
            case 'Q': add("K"); return doubledOr1(p, 'Q');
            case 'R': add("R"); return doubledOr1(p, 'R');
            case 'S': return letterS(p);
            case 'T': return letterT(p);
            case 'V': add("F"); return doubledOr1(p, 'V');
            case 'W': return letterW(p);
            case 'X': add("KS"); return oneOf(p + 1, "CX") ? 2 : 1;
            case 'Z':
                if (at(p + 1) == 'H') {
                    add("J");
                    return 2;
                }
                add("S", "TS");
                return doubledOr1(p, 'Z');
            default: return 1;
        }
    }

    int letterC(int p) {
        if (matches(p, "CIA")) {
            add("X");
            return 3;
        }
        if (matches(p, "CH")) {
            if (p > 0) {
                matches(p, "CHAE") ? add("K", "X") : add("X", "K");
            } else if (matchesAny(1, {"HARAC", "HARIS", "HOR", "HYM", "HIA", "HEM"})) {
                add("K");
            } else {
                add("X", "K");
            }
            return 2;
        }
        if (matches(p, "CZ") && !matches(p - 2, "WICZ")) {
            add("S", "X");
            return 2;
        }
        const bool doubleC = matches(p, "CC") && !(p == 1 && at(0) == 'M');
        if (doubleC) {
            if (oneOf(p + 2, "IEH") && !matches(p + 2, "HU")) {
                if ((p == 1 && at(0) == 'A') || matchesAny(p - 1, {"UCCEE", "UCCES"})) {
                    add("KS");
                } else {
                    add("X");
                }
                return 3;
            }
            add("K");
            return 2;
        }
        if (matchesAny(p, {"CK", "CG", "CQ"})) {
            add("K");
            return 2;
        }
        if (matchesAny(p, {"CI", "CE", "CY"})) {
            add("S");
            return 2;
        }
        add("K");
        return 1;
    }

    int letterD(int p) {
        if (matches(p, "DG")) {
            if (oneOf(p + 2, "IEY")) {
                add("J");
                return 3;
            }
            add("TK");
            return 2;
        }
        add("T");
        return matchesAny(p, {"DT", "DD"}) ? 2 : 1;
    }

    int letterG(int p) {
        if (at(p + 1) == 'H') {
            if (p > 0) {
                if (!isVowel(p - 1)) add("K");
            } else {
                add(at(2) == 'I' ? "J" : "K");
            }
            return 2;
        }
        if (at(p + 1) == 'N') {
            if (p == 1 && isVowel(0) && !slavoGermanic_) {
                add("KN", "N");
            } else if (matches(p + 2, "EY")) {
                add("KN");
            } else if (!slavoGermanic_) {
                add("N", "KN");
            } else {
                add("KN");
            }
            return 2;
        }
        if (matches(p, "GLI")) {
            add("KL", "L");
            return 2;
        }
        if (oneOf(p + 1, "EIY")) {
            if (p == 0 || matches(p + 1, "ER") || at(p + 1) == 'Y') {
                add("K", "J");
            } else {
                add("J", "K");
            }
            return 2;
        }
        add("K");
        return doubledOr1(p, 'G');
    }

    int letterH(int p) {
        if (p > 0 && !isVowel(p - 1)) return 1;
        if (isVowel(p + 1)) {
            add("H");
            return 2;
        }
        return 1;
    }

    int letterJ(int p) {
        if (matches(p, "JOSE")) {
            p == 0 ? add("H") : add("J", "H");
            return 1;
        }
        if (p == 0) {
            add("J", "A");
            return doubledOr1(p, 'J');
        }
        if (isVowel(p - 1) && !slavoGermanic_ && oneOf(p + 1, "AO")) {
            add("J", "H");
            return 1;
        }
        if (p == last_) {
            add("J", "");
            return 1;
        }
        if (!oneOf(p + 1, "LTKSNMBZ") && !oneOf(p - 1, "SKL")) add("J");
        return doubledOr1(p, 'J');
    }

    int letterS(int p) {
        if (oneOf(p - 1, "IY") && at(p + 1) == 'L') return 1;
        if (p == 0 && matches(0, "SUGAR")) {
            add("X", "S");
            return 1;
        }
        if (matches(p, "SH")) {
            add(matchesAny(p + 1, {"HEIM", "HOEK", "HOLM", "HOLZ"}) ? "S" : "X");
            return 2;
        }
        if (matchesAny(p, {"SIO", "SIA", "SIAN"})) {
            slavoGermanic_ ? add("S") : add("S", "X");
            return 3;
        }
        if (matches(p, "SC")) {
            if (at(p + 2) == 'H') {
                if (matchesAny(p + 3, {"ER", "EN"})) {
                    add("X", "SK");
                } else if (matchesAny(p + 3, {"OO", "UY", "ED", "EM"})) {
                    add("SK");
                } else {
                    add("X");
                }
            } else if (oneOf(p + 2, "IEY")) {
                add("S");
            } else {
                add("SK");
            }
            return 3;
        }
        if (matches(p, "SZ")) {
            add("S", "X");
            return 2;
        }
        add("S");
        return oneOf(p + 1, "SZ") ? 2 : 1;
    }

    int letterT(int p) {
        if (matchesAny(p, {"TIA", "TCH"})) {
            add("X");
            return 3;
        }
        if (matchesAny(p, {"TH", "TTH"})) {
            add("0", "T");
            return 2;
        }
        add("T");
        return oneOf(p + 1, "TD") ? 2 : 1;
    }

    int letterW(int p) {
        if (matches(p, "WH")) {
            add("A");
            return 2;
        }
        if (isVowel(p + 1)) add("F");
        return 1;
    }

    std::string word_;
    int last_;
    bool slavoGermanic_ = false;
    Codes codes_;
};

}  // namespace

Codes encode(std::string_view text) {
    std::string word;
    for (char c : platform::unicode::uppercased(platform::unicode::foldDiacritics(text))) {
        if (c >= 'A' && c <= 'Z') word.push_back(c);
    }
    if (word.empty()) return {};
    return Encoder(std::move(word)).run();
}

}  // namespace quillary::DoubleMetaphone
