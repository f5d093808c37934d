#pragma once

#include <map>
#include <string>
#include <vector>

#include "HollowfenCore/External/Tokenizers/ChatTemplate/TemplateSyntax.hpp"

namespace hollowfen::tokenizers {

// Evaluates a parsed chat template against its variables. One renderer per
// render call: it holds the scopes and the output of that call.
class TemplateRenderer {
public:
    TemplateRenderer(TemplateValue::Object variables, std::size_t maxOutputBytes);
    std::string render(const TemplateBody& body);

private:
    enum class Flow { normal, breakLoop, continueLoop };

    Flow run(const TemplateBody& body);
    Flow run(const TemplateStatement& statement);
    Flow runFor(const TemplateStatement& statement);
    void assign(const TemplateStatement& statement);
    void write(const std::string& text);

    TemplateValue evaluate(const TemplateExpression& expression);
    TemplateValue lookup(const std::string& name) const;
    TemplateValue binary(const TemplateExpression& expression);
    TemplateValue call(const TemplateExpression& expression);
    TemplateValue method(const TemplateValue& target, const std::string& name, const std::vector<TemplateValue>& arguments);
    TemplateValue filter(const TemplateExpression& expression);
    bool test(const TemplateExpression& expression);
    std::vector<TemplateValue> positional(const TemplateExpression& expression, std::size_t first);
    TemplateValue keyword(const TemplateExpression& expression, const std::string& name);

    std::vector<std::map<std::string, TemplateValue>> scopes_;
    std::string output_;
    std::size_t maxOutputBytes_;
};

}  // namespace hollowfen::tokenizers
