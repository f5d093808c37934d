#include "Platform/CoreML/MIL/MILParser.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <optional>

#include <fmt/format.h>

#include "Platform/CoreML/CoreMLError.hpp"
#include "Platform/CoreML/Float16.hpp"
#include "Platform/CoreML/MIL/ListValue.hpp"

namespace platform::coreml {

std::string valueTypeText(const ValueType& type) {
    if (type.isList) {
        ValueType element = type;
        element.isList = false;
        return fmt::format("list<{}, ?>", valueTypeText(element));
    }
    if (type.isDictionary) return fmt::format("dict<{}, fp64>", elementTypeName(type.element));
    if (!type.isTensor) return std::string(elementTypeName(type.element));
    std::string dims;
    for (std::size_t i = 0; i < type.shape.size(); ++i) {
        if (i > 0) dims += ", ";
        dims += type.shape[i] < 0 ? "?" : std::to_string(type.shape[i]);
    }
    return fmt::format("tensor<{}, [{}]>", elementTypeName(type.element), dims);
}

namespace {

enum class TokenKind { identifier, number, string, punctuation, end };

struct Token {
    TokenKind kind = TokenKind::end;
    std::string text;
    int line = 1;
};

class Tokenizer {
public:
    explicit Tokenizer(std::string_view text) : text_(text) {}

    Token next() {
        skipSpaceAndComments();
        Token token;
        token.line = line_;
        if (position_ >= text_.size()) return token;
        const char c = text_[position_];
        if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
            token.kind = TokenKind::identifier;
            token.text = takeWhile([](char ch) { return std::isalnum(static_cast<unsigned char>(ch)) || ch == '_' || ch == '.'; });
        } else if (std::isdigit(static_cast<unsigned char>(c)) || ((c == '-' || c == '+') && startsNumber(position_ + 1))) {
            token.kind = TokenKind::number;
            token.text = takeNumber();
        } else if (c == '"') {
            token.kind = TokenKind::string;
            token.text = takeString();
        } else if (c == '-' && position_ + 1 < text_.size() && text_[position_ + 1] == '>') {
            token.kind = TokenKind::punctuation;
            token.text = "->";
            position_ += 2;
        } else {
            token.kind = TokenKind::punctuation;
            token.text = std::string(1, c);
            ++position_;
        }
        return token;
    }

    int line() const { return line_; }

private:
    bool startsNumber(std::size_t at) const {
        if (at >= text_.size()) return false;
        const char c = text_[at];
        return std::isdigit(static_cast<unsigned char>(c)) || c == '.' || c == 'i' || c == 'n';
    }

    void skipSpaceAndComments() {
        while (position_ < text_.size()) {
            const char c = text_[position_];
            if (c == '\n') {
                ++line_;
                ++position_;
            } else if (std::isspace(static_cast<unsigned char>(c))) {
                ++position_;
            } else if (c == '/' && position_ + 1 < text_.size() && text_[position_ + 1] == '/') {
                while (position_ < text_.size() && text_[position_] != '\n') ++position_;
            } else {
                return;
            }
        }
    }

    template <typename Predicate>
    std::string takeWhile(Predicate predicate) {
        const std::size_t start = position_;
        while (position_ < text_.size() && predicate(text_[position_])) ++position_;
        return std::string(text_.substr(start, position_ - start));
    }

    std::string takeNumber() {
        const std::size_t start = position_;
        if (text_[position_] == '-' || text_[position_] == '+') ++position_;
        while (position_ < text_.size()) {
            const char c = text_[position_];
            const bool exponentSign = (c == '-' || c == '+') && position_ > start &&
                                      (text_[position_ - 1] == 'p' || text_[position_ - 1] == 'P' ||
                                       ((text_[position_ - 1] == 'e' || text_[position_ - 1] == 'E') &&
                                        text_.substr(start, 2) != "0x" && text_.substr(start, 3) != "-0x"));
            if (std::isalnum(static_cast<unsigned char>(c)) || c == '.' || exponentSign) {
                ++position_;
            } else {
                break;
            }
        }
        return std::string(text_.substr(start, position_ - start));
    }

    std::string takeString() {
        std::string value;
        ++position_;
        while (position_ < text_.size() && text_[position_] != '"') {
            char c = text_[position_++];
            if (c == '\\' && position_ < text_.size()) {
                const char escaped = text_[position_++];
                c = escaped == 'n' ? '\n' : escaped == 't' ? '\t' : escaped;
            } else if (c == '\n') {
                ++line_;
            }
            value += c;
        }
        ++position_;
        return value;
    }

    std::string_view text_;
    std::size_t position_ = 0;
    int line_ = 1;
};

bool isTypeKeyword(const std::string& word) {
    return word == "tensor" || word == "state" || word == "list" || word == "dict" || word == "tuple" ||
           parseElementType(word).has_value();
}

class Parser {
public:
    Parser(std::string_view text, const std::string& modelName,
           const std::function<bool(std::string_view)>& isKnownOperation)
        : tokenizer_(text), modelName_(modelName), isKnownOperation_(isKnownOperation) {
        advance();
        advance();
    }

    ParsedProgram parseProgram() {
        ParsedProgram program;
        expectWord("program");
        expect("(");
        program.version = current_.text;
        advance();
        expect(")");
        if (is("[")) skipBalanced();
        expect("{");
        while (!is("}")) {
            if (current_.kind == TokenKind::end) fail("the program ends before its closing '}'");
            ParsedFunction function = parseFunction();
            program.functions.emplace(function.name, std::move(function));
        }
        advance();
        return program;
    }

private:
    [[noreturn]] void fail(const std::string& what) const {
        throw CoreMLError(CoreMLError::Kind::invalidProgram,
                          fmt::format("The model at {} could not be read: model.mil line {}: {}. "
                                      "The model file may be damaged; download the model again.",
                                      modelName_, current_.line, what));
    }

    void advance() {
        current_ = lookahead_;
        lookahead_ = tokenizer_.next();
    }

    bool is(std::string_view punctuation) const {
        return current_.kind == TokenKind::punctuation && current_.text == punctuation;
    }

    void expect(std::string_view punctuation) {
        if (!is(punctuation)) fail(fmt::format("expected '{}' but found '{}'", punctuation, current_.text));
        advance();
    }

    void expectWord(std::string_view word) {
        if (current_.kind != TokenKind::identifier || current_.text != word) {
            fail(fmt::format("expected '{}' but found '{}'", word, current_.text));
        }
        advance();
    }

    std::string takeIdentifier(std::string_view what) {
        if (current_.kind != TokenKind::identifier) fail(fmt::format("expected {} but found '{}'", what, current_.text));
        std::string text = current_.text;
        advance();
        return text;
    }

    // Skips one bracketed group starting at the current token, whatever it holds.
    void skipBalanced() {
        int depth = 0;
        do {
            if (current_.kind == TokenKind::end) fail("a bracket is never closed");
            if (current_.kind == TokenKind::punctuation) {
                const std::string& p = current_.text;
                if (p == "(" || p == "[" || p == "{" || p == "<") ++depth;
                if (p == ")" || p == "]" || p == "}" || p == ">") --depth;
            }
            advance();
        } while (depth > 0);
    }

    ParsedFunction parseFunction() {
        ParsedFunction function;
        expectWord("func");
        function.name = takeIdentifier("a function name");
        if (is("<")) {
            advance();
            function.opset = takeIdentifier("an opset name");
            expect(">");
        }
        parseBody(function);
        return function;
    }

    // A nested block (cond's branches, while_loop's condition and body):
    // written like a function without `func` and opset, its parameters
    // being the values the operation hands it.
    ParsedFunction parseBlock() {
        ParsedFunction block;
        block.name = takeIdentifier("a block name");
        parseBody(block);
        return block;
    }

    void parseBody(ParsedFunction& function) {
        expect("(");
        while (!is(")")) {
            NamedValueType input;
            input.type = parseType();
            input.name = takeIdentifier("an input name");
            function.inputs.push_back(std::move(input));
            if (is(",")) advance();
        }
        advance();
        if (is("[")) skipBalanced();
        expect("{");
        while (!is("}")) {
            if (current_.kind == TokenKind::end) fail("the function ends before its closing '}'");
            function.operations.push_back(parseOperation());
        }
        advance();
        expect("->");
        expect("(");
        while (!is(")")) {
            function.outputs.push_back(takeIdentifier("an output name"));
            if (is(",")) advance();
        }
        advance();
        if (is(";")) advance();
    }

    ValueType parseType() {
        ValueType type;
        const std::string word = takeIdentifier("a type");
        if (word == "state") {
            expect("<");
            type = parseType();
            type.isState = true;
            expect(">");
            return type;
        }
        if (word == "list") return parseListType();
        if (word == "dict") return parseDictionaryType();
        if (word == "tuple") fail("values of type tuple are not supported");
        if (word != "tensor") {
            const auto element = parseElementType(word);
            if (!element) fail(fmt::format("unknown type '{}'", word));
            type.element = *element;
            return type;
        }
        type.isTensor = true;
        expect("<");
        const std::string elementName = takeIdentifier("an element type");
        const auto element = parseElementType(elementName);
        if (!element) fail(fmt::format("unknown element type '{}'", elementName));
        type.element = *element;
        expect(",");
        expect("[");
        while (!is("]")) {
            if (current_.kind == TokenKind::number) {
                type.shape.push_back(std::strtoll(current_.text.c_str(), nullptr, 10));
            } else if (current_.kind == TokenKind::identifier || is("?")) {
                type.shape.push_back(-1);
            } else {
                fail(fmt::format("unexpected '{}' in a shape", current_.text));
            }
            advance();
            if (is(",")) advance();
        }
        advance();
        expect(">");
        return type;
    }

    // list<element, length>: the length is a number or left open.
    ValueType parseListType() {
        expect("<");
        ValueType type = parseType();
        if (type.isList || type.isDictionary || type.isState) fail("a list may only hold tensors");
        type.isList = true;
        expect(",");
        if (current_.kind != TokenKind::number && current_.kind != TokenKind::identifier && !is("?")) {
            fail(fmt::format("unexpected '{}' as the length of a list", current_.text));
        }
        advance();
        expect(">");
        return type;
    }

    // dict<key, value>, as classify gives back its probabilities by class.
    ValueType parseDictionaryType() {
        expect("<");
        ValueType type = parseType();
        expect(",");
        const ValueType value = parseType();
        expect(">");
        if (type.isList || type.isDictionary || value.isList || value.isDictionary || !isFloatType(value.element)) {
            fail("a dictionary must map texts or numbers to numbers");
        }
        type.isTensor = false;
        type.shape.clear();
        type.isDictionary = true;
        return type;
    }

    ParsedOperation parseOperation() {
        ParsedOperation operation;
        operation.line = current_.line;
        // An operation with no outputs, such as write_state, starts with its name.
        const bool hasOutputs = !(current_.kind == TokenKind::identifier && !isTypeKeyword(current_.text) &&
                                  lookahead_.kind == TokenKind::punctuation && lookahead_.text == "(");
        while (hasOutputs) {
            NamedValueType output;
            output.type = parseType();
            output.name = takeIdentifier("a value name");
            operation.outputs.push_back(std::move(output));
            if (!is(",")) break;
            advance();
        }
        if (hasOutputs) expect("=");
        operation.type = takeIdentifier("an operation");
        if (!isKnownOperation_(operation.type)) {
            throw CoreMLError(CoreMLError::Kind::unsupportedOperation,
                              fmt::format("unsupported operation {} in {}", operation.type, modelName_));
        }
        expect("(");
        parseArguments(operation, ")");
        if (is("[")) {
            advance();
            parseArguments(operation, "]");
        }
        if (is("{")) {
            advance();
            while (!is("}")) {
                if (current_.kind == TokenKind::end) fail(fmt::format("the blocks of operation {} are never closed", operation.type));
                operation.blocks.push_back(parseBlock());
            }
            advance();
            if (is(";")) advance();
        } else {
            expect(";");
        }
        if (operation.name.empty()) operation.name = operation.outputs.empty() ? operation.type : operation.outputs.front().name;
        return operation;
    }

    void parseArguments(ParsedOperation& operation, std::string_view closing) {
        while (!is(closing)) {
            const std::string name = takeIdentifier("an argument name");
            expect("=");
            Argument argument = parseArgument();
            if (name == "name" && argument.values.size() == 1 && argument.values[0].literal &&
                argument.values[0].literal->inlineValue && argument.values[0].literal->inlineValue->isString()) {
                operation.name = argument.values[0].literal->inlineValue->text;
            } else {
                operation.arguments[name] = std::move(argument);
            }
            if (is(",")) advance();
        }
        advance();
    }

    Argument parseArgument() {
        Argument argument;
        if (is("(")) {
            argument.isTuple = true;
            advance();
            while (!is(")")) {
                argument.values.push_back(parseValue());
                if (is(",")) advance();
            }
            advance();
            return argument;
        }
        argument.values.push_back(parseValue());
        return argument;
    }

    ArgumentValue parseValue() {
        ArgumentValue value;
        const bool startsLiteral = current_.kind == TokenKind::identifier && isTypeKeyword(current_.text) &&
                                   lookahead_.kind == TokenKind::punctuation &&
                                   (lookahead_.text == "(" || lookahead_.text == "<");
        if (!startsLiteral) {
            value.reference = takeIdentifier("a value name or a constant");
            return value;
        }
        value.literal = parseLiteral();
        return value;
    }

    Literal parseLiteral() {
        Literal literal;
        literal.type = parseType();
        expect("(");
        if (current_.kind == TokenKind::identifier && current_.text == "BLOBFILE") {
            parseBlobReference(literal);
        } else if (literal.type.isList || literal.type.isDictionary) {
            literal.inlineValue = parseListLiteral(literal.type);
        } else {
            Tensor tensor;
            tensor.type = literal.type.element;
            tensor.shape = literal.type.isTensor ? literal.type.shape : Shape{};
            texts_.clear();
            if (is("[")) {
                parseList(tensor);
            } else {
                appendScalar(tensor);
            }
            if (!tensor.isString() && static_cast<std::int64_t>(tensor.floats.size() + tensor.ints.size()) != tensor.count()) {
                fail(fmt::format("a constant of type {} holds {} values", valueTypeText(literal.type),
                                 tensor.floats.size() + tensor.ints.size()));
            }
            // Several texts, such as a classifier's labels, are kept as a list of text scalars.
            if (texts_.size() > 1) tensor = textList(texts_);
            literal.inlineValue = std::move(tensor);
        }
        expect(")");
        return literal;
    }

    void parseBlobReference(Literal& literal) {
        advance();
        expect("(");
        bool hasOffset = false;
        while (!is(")")) {
            const std::string key = takeIdentifier("a BLOBFILE field");
            expect("=");
            takeIdentifier("a type");
            expect("(");
            if (key == "path" && current_.kind == TokenKind::string) {
                literal.blobPath = current_.text;
            } else if (key == "offset" && current_.kind == TokenKind::number && current_.text[0] != '-') {
                char* end = nullptr;
                literal.blobOffset = std::strtoull(current_.text.c_str(), &end, 0);
                if (*end != '\0') fail(fmt::format("'{}' is not a BLOBFILE offset", current_.text));
                hasOffset = true;
            } else {
                fail(fmt::format("unexpected BLOBFILE field {}", key));
            }
            advance();
            expect(")");
            if (is(",")) advance();
        }
        advance();
        if (literal.blobPath.empty() || !hasOffset) fail("a BLOBFILE reference needs a path and an offset");
    }

    // A constant list of scalars: [1, 2, 3] or ["a", "b"].
    Tensor parseListLiteral(const ValueType& type) {
        if (type.isDictionary) fail("dictionary constants are not supported");
        if (type.isTensor && !type.shape.empty()) fail("only lists of scalars can be written as constants");
        ListValue list;
        list.elementShape = Shape{};
        list.dynamicLength = false;
        expect("[");
        while (!is("]")) {
            Tensor element;
            element.type = type.element;
            texts_.clear();
            appendScalar(element);
            list.elements.push_back(std::make_shared<const Tensor>(std::move(element)));
            if (is(",")) advance();
        }
        advance();
        return makeListTensor(type.element, std::move(list));
    }

    static Tensor textList(const std::vector<std::string>& texts) {
        ListValue list;
        list.elementShape = Shape{};
        list.dynamicLength = false;
        for (const std::string& text : texts) list.elements.push_back(std::make_shared<const Tensor>(Tensor::makeString(text)));
        return makeListTensor(ElementType::string, std::move(list));
    }

    void parseList(Tensor& tensor) {
        expect("[");
        while (!is("]")) {
            if (is("[")) {
                parseList(tensor);
            } else {
                appendScalar(tensor);
            }
            if (is(",")) advance();
        }
        advance();
    }

    void appendScalar(Tensor& tensor) {
        if (current_.kind == TokenKind::string) {
            if (!tensor.isString()) fail("text where a number was expected");
            tensor.text = current_.text;
            texts_.push_back(current_.text);
            advance();
            return;
        }
        if (current_.kind == TokenKind::identifier && isTypeKeyword(current_.text) && lookahead_.text == "(") {
            // A scalar written with its own type, as in tensor<fp16, [2]>([fp16(1), fp16(2)]).
            advance();
            expect("(");
            appendScalar(tensor);
            expect(")");
            return;
        }
        const double number = parseNumber();
        if (tensor.isFloat()) {
            const float value = static_cast<float>(number);
            tensor.floats.push_back(tensor.type == ElementType::fp16 ? roundToHalf(value) : value);
        } else if (tensor.isString()) {
            fail("a number where text was expected");
        } else {
            tensor.ints.push_back(static_cast<std::int32_t>(std::clamp(number, -2147483648.0, 2147483647.0)));
        }
    }

    double parseNumber() {
        const std::string text = current_.text;
        if (current_.kind == TokenKind::identifier) {
            if (text == "true") return advance(), 1.0;
            if (text == "false") return advance(), 0.0;
        }
        if (current_.kind != TokenKind::number && current_.kind != TokenKind::identifier) {
            fail(fmt::format("expected a number but found '{}'", text));
        }
        char* end = nullptr;
        const double value = std::strtod(text.c_str(), &end);
        if (end == text.c_str() || *end != '\0') fail(fmt::format("'{}' is not a number", text));
        advance();
        return value;
    }

    Tokenizer tokenizer_;
    std::vector<std::string> texts_;  // the texts of the constant being read
    Token current_;
    Token lookahead_;
    const std::string& modelName_;
    const std::function<bool(std::string_view)>& isKnownOperation_;
};

}  // namespace

ParsedProgram parseMILProgram(std::string_view text, const std::string& modelName,
                              const std::function<bool(std::string_view)>& isKnownOperation) {
    Parser parser(text, modelName, isKnownOperation);
    return parser.parseProgram();
}

}  // namespace platform::coreml
