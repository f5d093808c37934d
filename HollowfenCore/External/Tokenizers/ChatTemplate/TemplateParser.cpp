#include "HollowfenCore/External/Tokenizers/ChatTemplate/TemplateParser.hpp"

#include <cctype>

#include <fmt/format.h>

#include "HollowfenCore/External/Tokenizers/ChatTemplate/ChatTemplateError.hpp"
#include "Platform/Unicode/Characters.hpp"

namespace hollowfen::tokenizers {
namespace {

// Nested expressions beyond this depth are refused rather than risking the stack.
constexpr int kMaxNesting = 128;

struct Segment {
    enum class Kind { text, output, statement, comment };
    Kind kind = Kind::text;
    std::string content;
    bool trimBefore = false;
    bool trimAfter = false;
};

bool isBlank(char c) { return c == ' ' || c == '\t'; }
bool isSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

std::vector<Segment> segments(std::string_view source) {
    std::vector<Segment> out;
    std::size_t at = 0;
    while (at < source.size()) {
        std::size_t open = source.find('{', at);
        while (open != std::string_view::npos && open + 1 < source.size() && std::string_view("{%#").find(source[open + 1]) == std::string_view::npos) {
            open = source.find('{', open + 1);
        }
        if (open == std::string_view::npos || open + 1 >= source.size()) {
            out.push_back({Segment::Kind::text, std::string(source.substr(at))});
            break;
        }
        if (open > at) out.push_back({Segment::Kind::text, std::string(source.substr(at, open - at))});
        char marker = source[open + 1];
        std::string_view close = marker == '{' ? "}}" : marker == '%' ? "%}" : "#}";
        std::size_t end = source.find(close, open + 2);
        if (end == std::string_view::npos) throw ChatTemplateError("The chat template has a tag that is never closed.");
        std::string_view inner = source.substr(open + 2, end - open - 2);
        Segment segment;
        segment.kind = marker == '{' ? Segment::Kind::output : marker == '%' ? Segment::Kind::statement : Segment::Kind::comment;
        if (!inner.empty() && inner.front() == '-') {
            segment.trimBefore = true;
            inner.remove_prefix(1);
        } else if (!inner.empty() && inner.front() == '+') {
            inner.remove_prefix(1);
        }
        if (!inner.empty() && inner.back() == '-') {
            segment.trimAfter = true;
            inner.remove_suffix(1);
        }
        segment.content = std::string(inner);
        out.push_back(std::move(segment));
        at = end + 2;
    }
    return out;
}

// `-` markers, trim_blocks and lstrip_blocks, as the chat-template environment sets them.
void applyWhitespaceControl(std::vector<Segment>& parts) {
    for (std::size_t i = 0; i < parts.size(); ++i) {
        Segment& tag = parts[i];
        if (tag.kind == Segment::Kind::text) continue;
        bool isBlock = tag.kind != Segment::Kind::output;
        if (i > 0 && parts[i - 1].kind == Segment::Kind::text) {
            std::string& before = parts[i - 1].content;
            if (tag.trimBefore) {
                while (!before.empty() && isSpace(before.back())) before.pop_back();
            } else if (isBlock) {
                std::size_t lineStart = before.find_last_of('\n');
                lineStart = lineStart == std::string::npos ? 0 : lineStart + 1;
                bool onlyBlanks = true;
                for (std::size_t k = lineStart; k < before.size(); ++k) onlyBlanks = onlyBlanks && isBlank(before[k]);
                if (onlyBlanks) before.erase(lineStart);
            }
        }
        if (i + 1 < parts.size() && parts[i + 1].kind == Segment::Kind::text) {
            std::string& after = parts[i + 1].content;
            if (tag.trimAfter) {
                std::size_t first = 0;
                while (first < after.size() && isSpace(after[first])) ++first;
                after.erase(0, first);
            } else if (isBlock) {
                if (after.starts_with("\r\n")) after.erase(0, 2);
                else if (after.starts_with("\n")) after.erase(0, 1);
            }
        }
    }
}

struct Token {
    enum class Kind { name, string, integer, number, op, end };
    Kind kind = Kind::end;
    std::string text;
};

std::vector<Token> lex(std::string_view text) {
    std::vector<Token> tokens;
    std::size_t i = 0;
    while (i < text.size()) {
        char c = text[i];
        if (isSpace(c)) {
            ++i;
            continue;
        }
        if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
            std::size_t start = i;
            while (i < text.size() && (std::isalnum(static_cast<unsigned char>(text[i])) || text[i] == '_')) ++i;
            tokens.push_back({Token::Kind::name, std::string(text.substr(start, i - start))});
            continue;
        }
        if (std::isdigit(static_cast<unsigned char>(c))) {
            std::size_t start = i;
            bool isFloat = false;
            while (i < text.size() && (std::isdigit(static_cast<unsigned char>(text[i])) || (text[i] == '.' && !isFloat))) {
                if (text[i] == '.') {
                    if (i + 1 >= text.size() || !std::isdigit(static_cast<unsigned char>(text[i + 1]))) break;
                    isFloat = true;
                }
                ++i;
            }
            tokens.push_back({isFloat ? Token::Kind::number : Token::Kind::integer, std::string(text.substr(start, i - start))});
            continue;
        }
        if (c == '\'' || c == '"') {
            std::string value;
            ++i;
            while (i < text.size() && text[i] != c) {
                if (text[i] == '\\' && i + 1 < text.size()) {
                    char escaped = text[++i];
                    switch (escaped) {
                    case 'n': value += '\n'; break;
                    case 't': value += '\t'; break;
                    case 'r': value += '\r'; break;
                    case '\\': value += '\\'; break;
                    case '\'': value += '\''; break;
                    case '"': value += '"'; break;
                    default: value += '\\'; value += escaped;
                    }
                    ++i;
                    continue;
                }
                value += text[i++];
            }
            if (i >= text.size()) throw ChatTemplateError("The chat template has a string that is never closed.");
            ++i;
            tokens.push_back({Token::Kind::string, std::move(value)});
            continue;
        }
        static constexpr std::string_view twoCharacterOps[] = {"==", "!=", "<=", ">=", "//", "**"};
        bool matched = false;
        for (std::string_view op : twoCharacterOps) {
            if (text.substr(i, 2) == op) {
                tokens.push_back({Token::Kind::op, std::string(op)});
                i += 2;
                matched = true;
                break;
            }
        }
        if (matched) continue;
        if (std::string_view("+-*/%~<>=()[]{}.,:|").find(c) == std::string_view::npos) {
            throw ChatTemplateError(fmt::format("The chat template uses the character '{}', which it cannot read.", c));
        }
        tokens.push_back({Token::Kind::op, std::string(1, c)});
        ++i;
    }
    tokens.push_back({Token::Kind::end, ""});
    return tokens;
}

ExpressionPointer node(TemplateExpression::Kind kind) {
    auto out = std::make_unique<TemplateExpression>();
    out->kind = kind;
    return out;
}

class ExpressionParser {
public:
    explicit ExpressionParser(std::vector<Token> tokens) : tokens_(std::move(tokens)) {}

    ExpressionPointer expression() {
        if (++depth_ > kMaxNesting) throw ChatTemplateError("The chat template nests its expressions too deeply.");
        ExpressionPointer value = orExpression();
        if (isName("if")) {
            ++position_;
            auto conditional = node(TemplateExpression::Kind::conditional);
            conditional->operands.push_back(orExpression());
            conditional->operands.push_back(std::move(value));
            if (isName("else")) {
                ++position_;
                conditional->operands.push_back(expression());
            }
            value = std::move(conditional);
        }
        --depth_;
        return value;
    }

    bool isName(std::string_view name) const { return peek().kind == Token::Kind::name && peek().text == name; }
    bool isOp(std::string_view op) const { return peek().kind == Token::Kind::op && peek().text == op; }
    bool atEnd() const { return peek().kind == Token::Kind::end; }
    const Token& peek(std::size_t ahead = 0) const {
        return tokens_[std::min(position_ + ahead, tokens_.size() - 1)];
    }
    Token next() { return tokens_[std::min(position_++, tokens_.size() - 1)]; }

    std::string name() {
        if (peek().kind != Token::Kind::name) throw error("a name");
        return next().text;
    }
    void expectOp(std::string_view op) {
        if (!isOp(op)) throw error(fmt::format("'{}'", op));
        ++position_;
    }
    void expectEnd() {
        if (!atEnd()) throw error("the end of the tag");
    }
    ChatTemplateError error(const std::string& expected) const {
        return ChatTemplateError(fmt::format("The chat template expected {} but found '{}'.", expected, peek().text));
    }

private:
    ExpressionPointer binary(std::string op, ExpressionPointer left, ExpressionPointer right) {
        auto out = node(TemplateExpression::Kind::binary);
        out->name = std::move(op);
        out->operands.push_back(std::move(left));
        out->operands.push_back(std::move(right));
        return out;
    }

    ExpressionPointer orExpression() {
        ExpressionPointer left = andExpression();
        while (isName("or")) {
            ++position_;
            left = binary("or", std::move(left), andExpression());
        }
        return left;
    }

    ExpressionPointer andExpression() {
        ExpressionPointer left = notExpression();
        while (isName("and")) {
            ++position_;
            left = binary("and", std::move(left), notExpression());
        }
        return left;
    }

    ExpressionPointer notExpression() {
        if (isName("not")) {
            ++position_;
            auto out = node(TemplateExpression::Kind::unary);
            out->name = "not";
            out->operands.push_back(notExpression());
            return out;
        }
        return comparison();
    }

    ExpressionPointer comparison() {
        ExpressionPointer left = concatenation();
        while (true) {
            if (peek().kind == Token::Kind::op &&
                (isOp("==") || isOp("!=") || isOp("<") || isOp("<=") || isOp(">") || isOp(">="))) {
                std::string op = next().text;
                left = binary(op, std::move(left), concatenation());
            } else if (isName("in")) {
                ++position_;
                left = binary("in", std::move(left), concatenation());
            } else if (isName("not") && peek(1).kind == Token::Kind::name && peek(1).text == "in") {
                position_ += 2;
                left = binary("not in", std::move(left), concatenation());
            } else {
                return left;
            }
        }
    }

    ExpressionPointer concatenation() {
        ExpressionPointer left = sum();
        while (isOp("~")) {
            ++position_;
            left = binary("~", std::move(left), sum());
        }
        return left;
    }

    ExpressionPointer sum() {
        ExpressionPointer left = product();
        while (isOp("+") || isOp("-")) {
            std::string op = next().text;
            left = binary(op, std::move(left), product());
        }
        return left;
    }

    ExpressionPointer product() {
        ExpressionPointer left = unary();
        while (isOp("*") || isOp("/") || isOp("//") || isOp("%")) {
            std::string op = next().text;
            left = binary(op, std::move(left), unary());
        }
        return left;
    }

    ExpressionPointer unary() {
        if (isOp("-") || isOp("+")) {
            std::string op = next().text;
            auto out = node(TemplateExpression::Kind::unary);
            out->name = op;
            out->operands.push_back(unary());
            return out;
        }
        ExpressionPointer value = postfix(primary());
        while (isOp("|")) {
            ++position_;
            auto filter = node(TemplateExpression::Kind::filter);
            filter->name = name();
            filter->operands.push_back(std::move(value));
            if (isOp("(")) arguments(*filter);
            value = postfix(std::move(filter));
        }
        if (isName("is")) {
            ++position_;
            auto test = node(TemplateExpression::Kind::test);
            if (isName("not")) {
                ++position_;
                test->negated = true;
            }
            test->name = name();
            test->operands.push_back(std::move(value));
            if (isOp("(")) arguments(*test);
            value = std::move(test);
        }
        return value;
    }

    void arguments(TemplateExpression& call) {
        expectOp("(");
        while (!isOp(")")) {
            if (peek().kind == Token::Kind::name && peek(1).kind == Token::Kind::op && peek(1).text == "=") {
                std::string keyword = next().text;
                ++position_;
                call.keywords.emplace_back(keyword, expression());
            } else {
                call.operands.push_back(expression());
            }
            if (!isOp(")")) expectOp(",");
        }
        expectOp(")");
    }

    ExpressionPointer postfix(ExpressionPointer value) {
        while (true) {
            if (isOp(".")) {
                ++position_;
                auto attribute = node(TemplateExpression::Kind::attribute);
                attribute->name = name();
                attribute->operands.push_back(std::move(value));
                value = std::move(attribute);
            } else if (isOp("[")) {
                ++position_;
                value = subscript(std::move(value));
            } else if (isOp("(")) {
                auto call = node(TemplateExpression::Kind::call);
                call->operands.push_back(std::move(value));
                arguments(*call);
                value = std::move(call);
            } else {
                return value;
            }
        }
    }

    ExpressionPointer subscript(ExpressionPointer value) {
        ExpressionPointer parts[3];
        int colons = 0;
        while (!isOp("]")) {
            if (isOp(":")) {
                if (++colons > 2) throw error("']'");
                ++position_;
                continue;
            }
            parts[colons] = expression();
        }
        expectOp("]");
        auto out = node(colons == 0 ? TemplateExpression::Kind::subscript : TemplateExpression::Kind::slice);
        out->operands.push_back(std::move(value));
        for (auto& part : parts) out->operands.push_back(std::move(part));
        if (colons == 0 && !out->operands[1]) throw error("an index");
        return out;
    }

    ExpressionPointer literal(TemplateValue value) {
        auto out = node(TemplateExpression::Kind::literal);
        out->value = std::move(value);
        return out;
    }

    ExpressionPointer primary() {
        const Token token = next();
        switch (token.kind) {
        case Token::Kind::string: {
            std::string text = token.text;
            while (peek().kind == Token::Kind::string) text += next().text;
            return literal(TemplateValue::string(text));
        }
        case Token::Kind::integer: return literal(TemplateValue::integer(std::stoll(token.text)));
        case Token::Kind::number: return literal(TemplateValue::number(std::stod(token.text)));
        case Token::Kind::name: {
            if (token.text == "true" || token.text == "True") return literal(TemplateValue::boolean(true));
            if (token.text == "false" || token.text == "False") return literal(TemplateValue::boolean(false));
            if (token.text == "none" || token.text == "None") return literal(TemplateValue::none());
            auto out = node(TemplateExpression::Kind::name);
            out->name = token.text;
            return out;
        }
        case Token::Kind::op:
            if (token.text == "(") {
                ExpressionPointer inner = expression();
                expectOp(")");
                return inner;
            }
            if (token.text == "[") {
                auto list = node(TemplateExpression::Kind::list);
                while (!isOp("]")) {
                    list->operands.push_back(expression());
                    if (!isOp("]")) expectOp(",");
                }
                expectOp("]");
                return list;
            }
            if (token.text == "{") {
                auto dict = node(TemplateExpression::Kind::dict);
                while (!isOp("}")) {
                    dict->operands.push_back(expression());
                    expectOp(":");
                    dict->operands.push_back(expression());
                    if (!isOp("}")) expectOp(",");
                }
                expectOp("}");
                return dict;
            }
            break;
        case Token::Kind::end: break;
        }
        --position_;
        throw error("a value");
    }

    std::vector<Token> tokens_;
    std::size_t position_ = 0;
    int depth_ = 0;
};

class StatementParser {
public:
    explicit StatementParser(std::vector<Segment> parts) : parts_(std::move(parts)) {}

    TemplateBody parseAll() {
        TemplateBody body = parseBody({});
        if (at_ < parts_.size()) throw ChatTemplateError(fmt::format("The chat template has an unexpected '{}'.", keyword_));
        return body;
    }

private:
    // Parses until a statement whose keyword is one of `ends`; leaves it unread in keyword_.
    TemplateBody parseBody(const std::vector<std::string_view>& ends) {
        TemplateBody body;
        while (at_ < parts_.size()) {
            const Segment& part = parts_[at_];
            if (part.kind == Segment::Kind::comment) {
                ++at_;
                continue;
            }
            if (part.kind == Segment::Kind::text) {
                if (!part.content.empty()) body.push_back(textStatement(part.content));
                ++at_;
                continue;
            }
            if (part.kind == Segment::Kind::output) {
                ExpressionParser parser(lex(part.content));
                auto statement = std::make_unique<TemplateStatement>();
                statement->kind = TemplateStatement::Kind::output;
                statement->expression = parser.expression();
                parser.expectEnd();
                body.push_back(std::move(statement));
                ++at_;
                continue;
            }
            ExpressionParser parser(lex(part.content));
            keyword_ = parser.atEnd() ? "" : parser.peek().text;
            for (std::string_view end : ends) {
                if (keyword_ == end) return body;
            }
            ++at_;
            parser.next();
            body.push_back(statement(parser));
        }
        if (!ends.empty()) throw ChatTemplateError(fmt::format("The chat template is missing '{{% {} %}}'.", ends.back()));
        return body;
    }

    static std::unique_ptr<TemplateStatement> textStatement(const std::string& text) {
        auto statement = std::make_unique<TemplateStatement>();
        statement->text = text;
        return statement;
    }

    std::unique_ptr<TemplateStatement> statement(ExpressionParser& parser) {
        auto statement = std::make_unique<TemplateStatement>();
        if (keyword_ == "if") return ifBlock(parser, std::move(statement));
        if (keyword_ == "for") return forLoop(parser, std::move(statement));
        if (keyword_ == "set") {
            statement->kind = TemplateStatement::Kind::set;
            std::string target = parser.name();
            if (parser.isOp(".")) {
                parser.next();
                target += "." + parser.name();
            }
            statement->targets.push_back(target);
            parser.expectOp("=");
            statement->expression = parser.expression();
            parser.expectEnd();
            return statement;
        }
        if (keyword_ == "break" || keyword_ == "continue") {
            parser.expectEnd();
            statement->kind = keyword_ == "break" ? TemplateStatement::Kind::breakLoop : TemplateStatement::Kind::continueLoop;
            return statement;
        }
        throw ChatTemplateError(fmt::format("The chat template uses the tag '{}', which is not supported.", keyword_));
    }

    std::unique_ptr<TemplateStatement> ifBlock(ExpressionParser& parser, std::unique_ptr<TemplateStatement> statement) {
        statement->kind = TemplateStatement::Kind::ifBlock;
        ExpressionPointer condition = parser.expression();
        parser.expectEnd();
        while (true) {
            TemplateBody body = parseBody({"elif", "else", "endif"});
            statement->branches.emplace_back(std::move(condition), std::move(body));
            ExpressionParser tag(lex(parts_[at_++].content));
            tag.next();
            if (keyword_ == "endif") return statement;
            if (keyword_ == "elif") {
                condition = tag.expression();
                tag.expectEnd();
                continue;
            }
            tag.expectEnd();
            statement->branches.emplace_back(nullptr, parseBody({"endif"}));
            ++at_;
            return statement;
        }
    }

    std::unique_ptr<TemplateStatement> forLoop(ExpressionParser& parser, std::unique_ptr<TemplateStatement> statement) {
        statement->kind = TemplateStatement::Kind::forLoop;
        statement->targets.push_back(parser.name());
        while (parser.isOp(",")) {
            parser.next();
            statement->targets.push_back(parser.name());
        }
        if (!parser.isName("in")) throw parser.error("'in'");
        parser.next();
        statement->expression = parser.expression();
        parser.expectEnd();
        statement->body = parseBody({"else", "endfor"});
        if (keyword_ == "else") {
            ++at_;
            statement->elseBody = parseBody({"endfor"});
        }
        ++at_;
        return statement;
    }

    std::vector<Segment> parts_;
    std::size_t at_ = 0;
    std::string keyword_;
};

}  // namespace

TemplateBody TemplateParser::parse(std::string_view source) {
    std::vector<Segment> parts = segments(source);
    applyWhitespaceControl(parts);
    return StatementParser(std::move(parts)).parseAll();
}

}  // namespace hollowfen::tokenizers
