#include "HollowfenCore/External/Tokenizers/ChatTemplate/TemplateRenderer.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "HollowfenCore/External/Tokenizers/ChatTemplate/ChatTemplateError.hpp"
#include "Platform/Unicode/CaseMapping.hpp"
#include "Platform/Unicode/Characters.hpp"

namespace hollowfen::tokenizers {
namespace {

using Kind = TemplateValue::Kind;
using Expr = TemplateExpression;

constexpr std::int64_t kMaxRange = 100'000;

ChatTemplateError failure(const std::string& message) { return ChatTemplateError("The chat template failed: " + message); }

bool isWhitespaceByte(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

std::string stripped(const std::string& text, const TemplateValue& characters, bool left, bool right) {
    auto strips = [&](char c) {
        return characters.kind() == Kind::string ? characters.asString().find(c) != std::string::npos : isWhitespaceByte(c);
    };
    std::size_t first = 0;
    std::size_t last = text.size();
    if (left) {
        while (first < last && strips(text[first])) ++first;
    }
    if (right) {
        while (last > first && strips(text[last - 1])) --last;
    }
    return text.substr(first, last - first);
}

TemplateValue split(const std::string& text, const TemplateValue& separator) {
    TemplateValue::Array parts;
    if (separator.kind() != Kind::string) {
        std::size_t i = 0;
        while (i < text.size()) {
            while (i < text.size() && isWhitespaceByte(text[i])) ++i;
            std::size_t start = i;
            while (i < text.size() && !isWhitespaceByte(text[i])) ++i;
            if (i > start) parts.push_back(TemplateValue::string(text.substr(start, i - start)));
        }
        return TemplateValue::array(std::move(parts));
    }
    const std::string& sep = separator.asString();
    if (sep.empty()) throw failure("split() was given an empty separator.");
    std::size_t start = 0;
    for (std::size_t at = text.find(sep); at != std::string::npos; at = text.find(sep, start)) {
        parts.push_back(TemplateValue::string(text.substr(start, at - start)));
        start = at + sep.size();
    }
    parts.push_back(TemplateValue::string(text.substr(start)));
    return TemplateValue::array(std::move(parts));
}

std::string replaced(std::string text, const std::string& from, const std::string& to) {
    if (from.empty()) return text;
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) text.replace(at, from.size(), to);
    return text;
}

std::string titled(const std::string& text, bool everyWord) {
    std::string out;
    bool start = true;
    for (char c : text) {
        auto byte = static_cast<unsigned char>(c);
        out += static_cast<char>(start ? std::toupper(byte) : std::tolower(byte));
        start = everyWord ? !std::isalnum(byte) : false;
    }
    return out;
}

std::int64_t length(const TemplateValue& value) {
    switch (value.kind()) {
    case Kind::string: return static_cast<std::int64_t>(platform::unicode::scalars(value.asString()).size());
    case Kind::array: return static_cast<std::int64_t>(value.asArray().size());
    case Kind::object: return static_cast<std::int64_t>(value.asObject().size());
    default: throw failure("length of a value that has none.");
    }
}

// The elements a for loop or a list filter walks: list items, mapping keys or characters.
TemplateValue::Array items(const TemplateValue& value) {
    switch (value.kind()) {
    case Kind::array: return value.asArray();
    case Kind::object: {
        TemplateValue::Array keys;
        for (const auto& [key, member] : value.asObject()) keys.push_back(TemplateValue::string(key));
        return keys;
    }
    case Kind::string: {
        TemplateValue::Array characters;
        for (char32_t c : platform::unicode::scalars(value.asString())) characters.push_back(TemplateValue::string(platform::unicode::utf8(std::u32string(1, c))));
        return characters;
    }
    case Kind::undefined:
    case Kind::none: return {};
    default: throw failure("a loop over a value that is not a list.");
    }
}

TemplateValue pairs(const TemplateValue& value) {
    if (value.kind() != Kind::object) throw failure("items() of a value that is not a mapping.");
    TemplateValue::Array out;
    for (const auto& [key, member] : value.asObject()) out.push_back(TemplateValue::array({TemplateValue::string(key), member}));
    return TemplateValue::array(std::move(out));
}

std::int64_t normalizedIndex(std::int64_t index, std::int64_t size) { return index < 0 ? index + size : index; }

TemplateValue sliced(const TemplateValue& target, const TemplateValue& start, const TemplateValue& stop, const TemplateValue& step) {
    bool isString = target.kind() == Kind::string;
    if (!isString && target.kind() != Kind::array) throw failure("a slice of a value that is not a list or a string.");
    std::u32string scalars = isString ? platform::unicode::scalars(target.asString()) : std::u32string();
    auto size = static_cast<std::int64_t>(isString ? scalars.size() : target.asArray().size());
    std::int64_t by = step.isNumber() ? step.asInteger() : 1;
    if (by == 0) throw failure("a slice with a step of zero.");
    auto bound = [&](const TemplateValue& value, std::int64_t fallback, std::int64_t low, std::int64_t high) {
        if (!value.isNumber()) return fallback;
        return std::clamp(normalizedIndex(value.asInteger(), size), low, high);
    };
    std::int64_t from = by > 0 ? bound(start, 0, 0, size) : bound(start, size - 1, -1, size - 1);
    std::int64_t to = by > 0 ? bound(stop, size, 0, size) : bound(stop, -1, -1, size - 1);
    TemplateValue::Array elements;
    std::u32string text;
    for (std::int64_t i = from; by > 0 ? i < to : i > to; i += by) {
        if (isString) text.push_back(scalars[static_cast<std::size_t>(i)]);
        else elements.push_back(target.asArray()[static_cast<std::size_t>(i)]);
    }
    return isString ? TemplateValue::string(platform::unicode::utf8(text)) : TemplateValue::array(std::move(elements));
}

TemplateValue indexed(const TemplateValue& target, const TemplateValue& index) {
    if (target.kind() == Kind::object) return target.member(index.kind() == Kind::string ? index.asString() : index.text());
    if (!index.isNumber()) return {};
    if (target.kind() == Kind::array) {
        auto size = static_cast<std::int64_t>(target.asArray().size());
        std::int64_t at = normalizedIndex(index.asInteger(), size);
        if (at < 0 || at >= size) return {};
        return target.asArray()[static_cast<std::size_t>(at)];
    }
    if (target.kind() == Kind::string) {
        std::u32string scalars = platform::unicode::scalars(target.asString());
        std::int64_t at = normalizedIndex(index.asInteger(), static_cast<std::int64_t>(scalars.size()));
        if (at < 0 || at >= static_cast<std::int64_t>(scalars.size())) return {};
        return TemplateValue::string(platform::unicode::utf8(std::u32string(1, scalars[static_cast<std::size_t>(at)])));
    }
    return {};
}

bool contains(const TemplateValue& container, const TemplateValue& item) {
    switch (container.kind()) {
    case Kind::string: return item.kind() == Kind::string && container.asString().find(item.asString()) != std::string::npos;
    case Kind::array: return std::find(container.asArray().begin(), container.asArray().end(), item) != container.asArray().end();
    case Kind::object: return item.kind() == Kind::string && !container.member(item.asString()).isUndefined();
    default: return false;
    }
}

bool lessThan(const TemplateValue& a, const TemplateValue& b) {
    if (a.isNumber() && b.isNumber()) return a.asNumber() < b.asNumber();
    if (a.kind() == Kind::string && b.kind() == Kind::string) return a.asString() < b.asString();
    throw failure("a comparison of values that cannot be ordered.");
}

TemplateValue arithmetic(const std::string& op, const TemplateValue& a, const TemplateValue& b) {
    if (op == "+" && a.kind() == Kind::string && b.kind() == Kind::string) return TemplateValue::string(a.asString() + b.asString());
    if (op == "+" && a.kind() == Kind::array && b.kind() == Kind::array) {
        TemplateValue::Array joined = a.asArray();
        joined.insert(joined.end(), b.asArray().begin(), b.asArray().end());
        return TemplateValue::array(std::move(joined));
    }
    if (op == "*" && a.kind() == Kind::string && b.kind() == Kind::integer) {
        std::string out;
        for (std::int64_t i = 0; i < std::min<std::int64_t>(b.asInteger(), kMaxRange); ++i) out += a.asString();
        return TemplateValue::string(out);
    }
    if (!a.isNumber() || !b.isNumber()) throw failure(fmt::format("'{}' of values that are not numbers.", op));
    bool integers = a.kind() == Kind::integer && b.kind() == Kind::integer;
    if (op == "/") {
        if (b.asNumber() == 0) throw failure("a division by zero.");
        return TemplateValue::number(a.asNumber() / b.asNumber());
    }
    if ((op == "//" || op == "%") && b.asNumber() == 0) throw failure("a division by zero.");
    if (integers) {
        std::int64_t x = a.asInteger();
        std::int64_t y = b.asInteger();
        if (op == "+") return TemplateValue::integer(x + y);
        if (op == "-") return TemplateValue::integer(x - y);
        if (op == "*") return TemplateValue::integer(x * y);
        std::int64_t quotient = x / y - ((x % y != 0) && ((x < 0) != (y < 0)) ? 1 : 0);
        if (op == "//") return TemplateValue::integer(quotient);
        return TemplateValue::integer(x - quotient * y);
    }
    double x = a.asNumber();
    double y = b.asNumber();
    if (op == "+") return TemplateValue::number(x + y);
    if (op == "-") return TemplateValue::number(x - y);
    if (op == "*") return TemplateValue::number(x * y);
    if (op == "//") return TemplateValue::number(std::floor(x / y));
    return TemplateValue::number(x - std::floor(x / y) * y);
}

}  // namespace

TemplateRenderer::TemplateRenderer(TemplateValue::Object variables, std::size_t maxOutputBytes)
    : maxOutputBytes_(maxOutputBytes) {
    scopes_.emplace_back();
    for (auto& [name, value] : variables) scopes_.front()[name] = std::move(value);
}

std::string TemplateRenderer::render(const TemplateBody& body) {
    run(body);
    return output_;
}

void TemplateRenderer::write(const std::string& text) {
    if (output_.size() + text.size() > maxOutputBytes_) {
        throw failure(fmt::format("its output grew beyond {} bytes.", maxOutputBytes_));
    }
    output_ += text;
}

TemplateRenderer::Flow TemplateRenderer::run(const TemplateBody& body) {
    for (const auto& statement : body) {
        Flow flow = run(*statement);
        if (flow != Flow::normal) return flow;
    }
    return Flow::normal;
}

TemplateRenderer::Flow TemplateRenderer::run(const TemplateStatement& statement) {
    switch (statement.kind) {
    case TemplateStatement::Kind::text: write(statement.text); return Flow::normal;
    case TemplateStatement::Kind::output: write(evaluate(*statement.expression).text()); return Flow::normal;
    case TemplateStatement::Kind::ifBlock:
        for (const auto& [condition, body] : statement.branches) {
            if (!condition || evaluate(*condition).truthy()) return run(body);
        }
        return Flow::normal;
    case TemplateStatement::Kind::forLoop: return runFor(statement);
    case TemplateStatement::Kind::set: assign(statement); return Flow::normal;
    case TemplateStatement::Kind::breakLoop: return Flow::breakLoop;
    case TemplateStatement::Kind::continueLoop: return Flow::continueLoop;
    }
    return Flow::normal;
}

TemplateRenderer::Flow TemplateRenderer::runFor(const TemplateStatement& statement) {
    TemplateValue::Array elements = items(evaluate(*statement.expression));
    if (elements.empty()) return run(statement.elseBody);
    auto count = static_cast<std::int64_t>(elements.size());
    for (std::int64_t i = 0; i < count; ++i) {
        scopes_.emplace_back();
        auto& scope = scopes_.back();
        const TemplateValue& element = elements[static_cast<std::size_t>(i)];
        if (statement.targets.size() == 1) {
            scope[statement.targets[0]] = element;
        } else {
            for (std::size_t t = 0; t < statement.targets.size(); ++t) scope[statement.targets[t]] = indexed(element, TemplateValue::integer(static_cast<std::int64_t>(t)));
        }
        scope["loop"] = TemplateValue::object({
            {"index", TemplateValue::integer(i + 1)},
            {"index0", TemplateValue::integer(i)},
            {"revindex", TemplateValue::integer(count - i)},
            {"revindex0", TemplateValue::integer(count - i - 1)},
            {"first", TemplateValue::boolean(i == 0)},
            {"last", TemplateValue::boolean(i == count - 1)},
            {"length", TemplateValue::integer(count)},
            {"previtem", i > 0 ? elements[static_cast<std::size_t>(i - 1)] : TemplateValue()},
            {"nextitem", i + 1 < count ? elements[static_cast<std::size_t>(i + 1)] : TemplateValue()},
        });
        Flow flow = run(statement.body);
        scopes_.pop_back();
        if (flow == Flow::breakLoop) break;
    }
    return Flow::normal;
}

void TemplateRenderer::assign(const TemplateStatement& statement) {
    const std::string& target = statement.targets.front();
    TemplateValue value = evaluate(*statement.expression);
    std::size_t dot = target.find('.');
    if (dot == std::string::npos) {
        scopes_.back()[target] = std::move(value);
        return;
    }
    TemplateValue object = lookup(target.substr(0, dot));
    if (object.kind() != Kind::object) throw failure(fmt::format("'{}' is not a namespace.", target.substr(0, dot)));
    object.setMember(target.substr(dot + 1), std::move(value));
}

TemplateValue TemplateRenderer::lookup(const std::string& name) const {
    for (auto scope = scopes_.rbegin(); scope != scopes_.rend(); ++scope) {
        if (auto found = scope->find(name); found != scope->end()) return found->second;
    }
    return {};
}

TemplateValue TemplateRenderer::evaluate(const Expr& expression) {
    const auto& operands = expression.operands;
    switch (expression.kind) {
    case Expr::Kind::literal: return expression.value;
    case Expr::Kind::name: return lookup(expression.name);
    case Expr::Kind::attribute: return evaluate(*operands[0]).member(expression.name);
    case Expr::Kind::subscript: return indexed(evaluate(*operands[0]), evaluate(*operands[1]));
    case Expr::Kind::slice: {
        auto part = [&](std::size_t i) { return operands[i] ? evaluate(*operands[i]) : TemplateValue(); };
        return sliced(evaluate(*operands[0]), part(1), part(2), part(3));
    }
    case Expr::Kind::call: return call(expression);
    case Expr::Kind::filter: return filter(expression);
    case Expr::Kind::test: return TemplateValue::boolean(test(expression) != expression.negated);
    case Expr::Kind::unary: {
        TemplateValue value = evaluate(*operands[0]);
        if (expression.name == "not") return TemplateValue::boolean(!value.truthy());
        if (!value.isNumber()) throw failure("a sign before a value that is not a number.");
        if (expression.name == "+") return value;
        return value.kind() == Kind::integer ? TemplateValue::integer(-value.asInteger()) : TemplateValue::number(-value.asNumber());
    }
    case Expr::Kind::binary: return binary(expression);
    case Expr::Kind::conditional:
        if (evaluate(*operands[0]).truthy()) return evaluate(*operands[1]);
        return operands.size() > 2 ? evaluate(*operands[2]) : TemplateValue();
    case Expr::Kind::list: {
        TemplateValue::Array values;
        for (const auto& operand : operands) values.push_back(evaluate(*operand));
        return TemplateValue::array(std::move(values));
    }
    case Expr::Kind::dict: {
        TemplateValue dict = TemplateValue::object();
        for (std::size_t i = 0; i + 1 < operands.size(); i += 2) dict.setMember(evaluate(*operands[i]).text(), evaluate(*operands[i + 1]));
        return dict;
    }
    }
    return {};
}

TemplateValue TemplateRenderer::binary(const Expr& expression) {
    const std::string& op = expression.name;
    TemplateValue left = evaluate(*expression.operands[0]);
    if (op == "and") return left.truthy() ? evaluate(*expression.operands[1]) : left;
    if (op == "or") return left.truthy() ? left : evaluate(*expression.operands[1]);
    TemplateValue right = evaluate(*expression.operands[1]);
    if (op == "==") return TemplateValue::boolean(left == right);
    if (op == "!=") return TemplateValue::boolean(!(left == right));
    if (op == "<") return TemplateValue::boolean(lessThan(left, right));
    if (op == ">") return TemplateValue::boolean(lessThan(right, left));
    if (op == "<=") return TemplateValue::boolean(!lessThan(right, left));
    if (op == ">=") return TemplateValue::boolean(!lessThan(left, right));
    if (op == "in") return TemplateValue::boolean(contains(right, left));
    if (op == "not in") return TemplateValue::boolean(!contains(right, left));
    if (op == "~") return TemplateValue::string(left.text() + right.text());
    return arithmetic(op, left, right);
}

std::vector<TemplateValue> TemplateRenderer::positional(const Expr& expression, std::size_t first) {
    std::vector<TemplateValue> values;
    for (std::size_t i = first; i < expression.operands.size(); ++i) values.push_back(evaluate(*expression.operands[i]));
    return values;
}

TemplateValue TemplateRenderer::keyword(const Expr& expression, const std::string& name) {
    for (const auto& [key, value] : expression.keywords) {
        if (key == name) return evaluate(*value);
    }
    return {};
}

TemplateValue TemplateRenderer::call(const Expr& expression) {
    const Expr& callee = *expression.operands[0];
    std::vector<TemplateValue> arguments = positional(expression, 1);
    auto argument = [&](std::size_t i) { return i < arguments.size() ? arguments[i] : TemplateValue(); };
    if (callee.kind == Expr::Kind::attribute) {
        return method(evaluate(*callee.operands[0]), callee.name, arguments);
    }
    if (callee.kind == Expr::Kind::name && lookup(callee.name).isUndefined()) {
        if (callee.name == "namespace") {
            TemplateValue space = TemplateValue::object();
            for (const auto& [key, value] : expression.keywords) space.setMember(key, evaluate(*value));
            return space;
        }
        if (callee.name == "raise_exception") throw ChatTemplateError("The chat template raised an error: " + argument(0).text());
        if (callee.name == "range") {
            std::int64_t start = arguments.size() > 1 ? argument(0).asInteger() : 0;
            std::int64_t stop = arguments.size() > 1 ? argument(1).asInteger() : argument(0).asInteger();
            if (stop - start > kMaxRange) throw failure(fmt::format("range() of more than {} numbers.", kMaxRange));
            TemplateValue::Array numbers;
            for (std::int64_t i = start; i < stop; ++i) numbers.push_back(TemplateValue::integer(i));
            return TemplateValue::array(std::move(numbers));
        }
    }
    throw failure(fmt::format("it calls '{}', which is not a function it may use.", callee.name));
}

TemplateValue TemplateRenderer::method(const TemplateValue& target, const std::string& name, const std::vector<TemplateValue>& arguments) {
    auto argument = [&](std::size_t i) { return i < arguments.size() ? arguments[i] : TemplateValue(); };
    if (target.kind() == Kind::string) {
        const std::string& text = target.asString();
        if (name == "startswith") return TemplateValue::boolean(text.starts_with(argument(0).text()));
        if (name == "endswith") return TemplateValue::boolean(text.ends_with(argument(0).text()));
        if (name == "strip") return TemplateValue::string(stripped(text, argument(0), true, true));
        if (name == "lstrip") return TemplateValue::string(stripped(text, argument(0), true, false));
        if (name == "rstrip") return TemplateValue::string(stripped(text, argument(0), false, true));
        if (name == "split") return split(text, argument(0));
        if (name == "upper") return TemplateValue::string(platform::unicode::uppercased(text));
        if (name == "lower") return TemplateValue::string(platform::unicode::lowercased(text));
        if (name == "title") return TemplateValue::string(titled(text, true));
        if (name == "capitalize") return TemplateValue::string(titled(text, false));
        if (name == "replace") return TemplateValue::string(replaced(text, argument(0).text(), argument(1).text()));
        if (name == "join") {
            std::string out;
            TemplateValue::Array parts = items(argument(0));
            for (std::size_t i = 0; i < parts.size(); ++i) out += (i > 0 ? text : "") + parts[i].text();
            return TemplateValue::string(out);
        }
    }
    if (target.kind() == Kind::object) {
        if (name == "items") return pairs(target);
        if (name == "keys") return TemplateValue::array(items(target));
        if (name == "values") {
            TemplateValue::Array values;
            for (const auto& [key, value] : target.asObject()) values.push_back(value);
            return TemplateValue::array(std::move(values));
        }
        if (name == "get") {
            TemplateValue found = target.member(argument(0).text());
            return found.isUndefined() ? (arguments.size() > 1 ? argument(1) : TemplateValue::none()) : found;
        }
    }
    if (target.kind() == Kind::array && name == "append") {
        target.asArray().push_back(argument(0));
        return TemplateValue::none();
    }
    throw failure(fmt::format("it calls the method '{}', which it may not use on this value.", name));
}

TemplateValue TemplateRenderer::filter(const Expr& expression) {
    const std::string& name = expression.name;
    TemplateValue value = evaluate(*expression.operands[0]);
    std::vector<TemplateValue> arguments = positional(expression, 1);
    auto argument = [&](std::size_t i) { return i < arguments.size() ? arguments[i] : TemplateValue(); };
    if (name == "length" || name == "count") return TemplateValue::integer(length(value));
    if (name == "tojson") return TemplateValue::string(value.json());
    if (name == "string") return TemplateValue::string(value.text());
    if (name == "trim") return TemplateValue::string(stripped(value.text(), argument(0), true, true));
    if (name == "upper") return TemplateValue::string(platform::unicode::uppercased(value.text()));
    if (name == "lower") return TemplateValue::string(platform::unicode::lowercased(value.text()));
    if (name == "capitalize") return TemplateValue::string(titled(value.text(), false));
    if (name == "title") return TemplateValue::string(titled(value.text(), true));
    if (name == "safe") return value;
    if (name == "int") {
        if (value.isNumber()) return TemplateValue::integer(value.asInteger());
        try {
            return TemplateValue::integer(std::stoll(value.text()));
        } catch (const std::exception&) {
            return TemplateValue::integer(0);
        }
    }
    if (name == "default" || name == "d") {
        bool boolean = argument(1).truthy() || keyword(expression, "boolean").truthy();
        return (value.isUndefined() || (boolean && !value.truthy())) ? argument(0) : value;
    }
    if (name == "first" || name == "last") {
        TemplateValue::Array elements = items(value);
        if (elements.empty()) return {};
        return name == "first" ? elements.front() : elements.back();
    }
    if (name == "list") return TemplateValue::array(items(value));
    if (name == "reverse") {
        TemplateValue::Array elements = items(value);
        std::reverse(elements.begin(), elements.end());
        if (value.kind() == Kind::string) {
            std::string out;
            for (const auto& element : elements) out += element.asString();
            return TemplateValue::string(out);
        }
        return TemplateValue::array(std::move(elements));
    }
    if (name == "items") return pairs(value);
    if (name == "join") {
        std::string separator = argument(0).isUndefined() ? "" : argument(0).text();
        return method(TemplateValue::string(separator), "join", {value});
    }
    if (name == "replace") return TemplateValue::string(replaced(value.text(), argument(0).text(), argument(1).text()));
    throw failure(fmt::format("it uses the filter '{}', which is not supported.", name));
}

bool TemplateRenderer::test(const Expr& expression) {
    const std::string& name = expression.name;
    TemplateValue value = evaluate(*expression.operands[0]);
    if (name == "defined") return !value.isUndefined();
    if (name == "undefined") return value.isUndefined();
    if (name == "none") return value.kind() == Kind::none;
    if (name == "string") return value.kind() == Kind::string;
    if (name == "number") return value.isNumber();
    if (name == "integer") return value.kind() == Kind::integer;
    if (name == "float") return value.kind() == Kind::number;
    if (name == "boolean") return value.kind() == Kind::boolean;
    if (name == "true") return value.kind() == Kind::boolean && value.asBoolean();
    if (name == "false") return value.kind() == Kind::boolean && !value.asBoolean();
    if (name == "mapping") return value.kind() == Kind::object;
    if (name == "sequence" || name == "iterable") {
        return value.kind() == Kind::array || value.kind() == Kind::string || value.kind() == Kind::object;
    }
    if (name == "even" || name == "odd") {
        if (value.kind() != Kind::integer) return false;
        return (value.asInteger() % 2 == 0) == (name == "even");
    }
    throw failure(fmt::format("it uses the test '{}', which is not supported.", name));
}

}  // namespace hollowfen::tokenizers
