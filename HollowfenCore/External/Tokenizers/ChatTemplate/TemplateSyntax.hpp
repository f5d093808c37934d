#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "HollowfenCore/External/Tokenizers/ChatTemplate/TemplateValue.hpp"

namespace hollowfen::tokenizers {

// The parsed form of a chat template: expressions and statements.
struct TemplateExpression {
    enum class Kind { literal, name, attribute, subscript, slice, call, filter, test, unary, binary, conditional, list, dict };
    Kind kind = Kind::literal;
    TemplateValue value;  // literal
    std::string name;     // name, attribute, filter, test, the operator of unary and binary
    bool negated = false;  // test
    std::vector<std::unique_ptr<TemplateExpression>> operands;
    // Keyword arguments of a call, filter or test.
    std::vector<std::pair<std::string, std::unique_ptr<TemplateExpression>>> keywords;
};

using ExpressionPointer = std::unique_ptr<TemplateExpression>;

struct TemplateStatement;
using TemplateBody = std::vector<std::unique_ptr<TemplateStatement>>;

struct TemplateStatement {
    enum class Kind { text, output, ifBlock, forLoop, set, breakLoop, continueLoop };
    Kind kind = Kind::text;
    std::string text;
    ExpressionPointer expression;  // output, set value, for iterable
    // ifBlock: one condition and body per branch; a null condition is `else`.
    std::vector<std::pair<ExpressionPointer, TemplateBody>> branches;
    std::vector<std::string> targets;  // for: loop variables; set: name or name.attribute
    ExpressionPointer filter;          // for ... if
    TemplateBody body;
    TemplateBody elseBody;
};

}  // namespace hollowfen::tokenizers
