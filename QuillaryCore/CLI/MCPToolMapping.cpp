#include "QuillaryCore/CLI/MCPToolMapping.hpp"

#include <algorithm>

#include "QuillaryCore/CLI/MCPToolArgumentError.hpp"

namespace quillary::MCPToolMapping {
namespace {

// The command split at spaces, empty pieces dropped.
std::vector<std::string> commandWords(const std::string& command) {
    std::vector<std::string> words;
    std::size_t start = 0;
    while (start <= command.size()) {
        const std::size_t end = std::min(command.find(' ', start), command.size());
        if (end > start) words.push_back(command.substr(start, end - start));
        start = end + 1;
    }
    return words;
}

bool isPlaceholderOrFlag(const std::string& word) {
    return word.starts_with("<") || word.starts_with("[") || word.starts_with("--");
}

std::string joinedWithUnderscores(const std::vector<std::string>& words) {
    std::string name;
    for (const std::string& word : words) {
        if (!name.empty()) name += '_';
        name += word;
    }
    return name;
}

const nlohmann::json* valueOf(const nlohmann::json& arguments, const std::string& key) {
    if (!arguments.is_object()) return nullptr;
    const auto found = arguments.find(key);
    return found == arguments.end() ? nullptr : &*found;
}

bool countsAsTrue(const nlohmann::json* value) {
    if (value == nullptr) return false;
    if (value->is_boolean()) return value->get<bool>();
    if (value->is_number()) return value->get<double>() != 0;
    return value->is_string() && value->get_ref<const std::string&>() == "true";
}

std::string kindOfValue(const nlohmann::json& value) {
    if (value.is_string()) return "a text";
    if (value.is_number_float()) return "a fractional number";
    if (value.is_number()) return "a whole number";
    if (value.is_boolean()) return "a boolean";
    if (value.is_array()) return "a list";
    if (value.is_object()) return "an object";
    return "null";
}

std::string expectedKind(CLIArgType type) {
    switch (type) {
        case CLIArgType::string: return "a text";
        case CLIArgType::integer: return "a whole number";
        case CLIArgType::boolean: return "true or false";
    }
    return "a text";
}

bool hasKind(const nlohmann::json& value, CLIArgType type) {
    switch (type) {
        case CLIArgType::string: return value.is_string();
        case CLIArgType::integer: return value.is_number_integer();
        case CLIArgType::boolean: return value.is_boolean();
    }
    return false;
}

// The value as one element of the command line. A value the companion tool
// would read as an option ("--all" for a guid) is refused, so a call cannot
// widen what the command touches.
std::string valueText(const CLIArg& argument, const nlohmann::json& value) {
    if (!hasKind(value, argument.type)) {
        throw MCPToolArgumentError::wrongType(argument.name, expectedKind(argument.type), kindOfValue(value));
    }
    if (value.is_string()) {
        const std::string& text = value.get_ref<const std::string&>();
        if (text.starts_with("--")) throw MCPToolArgumentError::optionLikeValue(argument.name);
        return text;
    }
    if (value.is_boolean()) return value.get<bool>() ? "true" : "false";
    return value.dump();
}

void appendArgument(std::vector<std::string>& out, const CLIArg& argument, const nlohmann::json& value) {
    if (argument.isFlag && argument.type == CLIArgType::boolean) {
        if (countsAsTrue(&value)) out.push_back("--" + argument.name);
        return;
    }
    std::string text = valueText(argument, value);
    if (argument.isFlag) out.push_back("--" + argument.name);
    out.push_back(std::move(text));
}

}  // namespace

std::vector<std::string> basePath(const CLICommandDoc& doc) {
    std::vector<std::string> path;
    for (std::string& word : commandWords(doc.command)) {
        if (isPlaceholderOrFlag(word)) break;
        path.push_back(std::move(word));
    }
    return path;
}

std::string baseName(const CLICommandDoc& doc) { return joinedWithUnderscores(basePath(doc)); }

std::string uniqueName(const CLICommandDoc& doc, const std::set<std::string>& taken) {
    const std::string base = baseName(doc);
    if (!taken.contains(base)) return base;
    for (const std::string& word : commandWords(doc.command)) {
        if (!word.starts_with("--")) continue;
        std::string withFlag = base + "_" + word.substr(2);
        if (!taken.contains(withFlag)) return withFlag;
        break;  // only the first flag word is tried
    }
    for (int suffix = 2;; ++suffix) {
        std::string numbered = base + "_" + std::to_string(suffix);
        if (!taken.contains(numbered)) return numbered;
    }
}

std::vector<Tool> tools(const std::vector<CLICommandDoc>& docs) {
    std::vector<Tool> result;
    std::set<std::string> taken;
    for (const CLICommandDoc& doc : docs) {
        std::string name = uniqueName(doc, taken);
        taken.insert(name);
        result.push_back(Tool{std::move(name), doc});
    }
    return result;
}

std::map<std::string, Tool> toolsByName(const std::vector<CLICommandDoc>& docs) {
    std::map<std::string, Tool> byName;
    for (Tool& tool : tools(docs)) {
        std::string name = tool.name;
        byName.insert_or_assign(std::move(name), std::move(tool));
    }
    return byName;
}

std::string description(const CLICommandDoc& doc) { return doc.mutating ? doc.summary + " (mutating)" : doc.summary; }

nlohmann::json inputSchema(const CLICommandDoc& doc) {
    nlohmann::json properties = nlohmann::json::object();
    nlohmann::json required = nlohmann::json::array();
    for (const CLIArg& argument : doc.arguments) {
        properties[argument.name] = {{"type", std::string(rawValue(argument.type))},
                                     {"description", argument.description}};
        if (argument.required) required.push_back(argument.name);
    }
    if (doc.mutating) properties["dry_run"] = {{"type", "boolean"}, {"description", "Preview without writing"}};
    return {{"type", "object"}, {"properties", std::move(properties)}, {"required", std::move(required)}};
}

nlohmann::json Tool::listEntry() const {
    return {{"name", name}, {"description", description(doc)}, {"inputSchema", inputSchema(doc)}};
}

std::vector<std::string> argv(const CLICommandDoc& doc, const nlohmann::json& arguments) {
    std::vector<std::string> out = basePath(doc);
    for (const CLIArg& argument : doc.arguments) {
        if (const nlohmann::json* value = valueOf(arguments, argument.name)) appendArgument(out, argument, *value);
    }
    out.push_back("--json");
    if (doc.mutating && countsAsTrue(valueOf(arguments, "dry_run"))) out.push_back("--dry-run");
    return out;
}

}  // namespace quillary::MCPToolMapping
