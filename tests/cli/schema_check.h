/*
 * Checks a JSON document against a JSON Schema limited to the keywords named in the comment below,
 * collecting readable problems instead of stopping at the first one. problems() starts a recursive
 * walk at the stored root schema with the path "$". check() handles one schema node against one
 * value, descending into $ref targets, anyOf branches, array items and object members, and extends
 * the path with ".key" or "[index]" as it goes. All problems land in one shared vector, so their
 * order follows the order of the walk. The root is kept for the checker's lifetime because every
 * $ref resolves against its $defs.
 */
#pragma once
// A checker of the part of JSON Schema that docs/cli-schema.json uses:
// type, enum, const, properties, required, additionalProperties (false or a
// schema), items, maxItems, minimum, maximum, pattern, anyOf and local $ref
// ("#/$defs/NAME"). Any other keyword in the schema is reported as
// unsupported, so the schema cannot outgrow the checker unnoticed.

#include <regex>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace ps::cli::testing {

class SchemaCheck {
public:
    // Takes the schema by value and moves it in, so a caller can pass a temporary without a second
    // copy.
    explicit SchemaCheck(nlohmann::json schema) : root_(std::move(schema)) {}

    // The problems of `document`, each with its path; empty when it conforms.
    std::vector<std::string> problems(const nlohmann::json& document) const {
        std::vector<std::string> found;
        check(root_, document, "$", found);
        return found;
    }

private:
    // Maps a schema type name to nlohmann's type tests. "integer" accepts only values stored as
    // integers, so 2.0 parsed from text is a number but not an integer, while "number" accepts
    // both. An unknown type name never matches, so a misspelt type fails every value.
    static bool hasType(const nlohmann::json& value, const std::string& type) {
        if (type == "object") return value.is_object();
        if (type == "array") return value.is_array();
        if (type == "string") return value.is_string();
        if (type == "integer") return value.is_number_integer();
        if (type == "number") return value.is_number();
        if (type == "boolean") return value.is_boolean();
        if (type == "null") return value.is_null();
        return false;
    }

    // Appends every way value breaks schema to found, with path naming where the value sits.
    // Unknown keywords are reported without stopping the other checks. A type mismatch or an
    // unresolved $ref returns early, so one wrong value gives one problem rather than a cascade.
    // anyOf returns in every case, so keywords beside anyOf in the same schema are not looked at.
    void check(const nlohmann::json& schema, const nlohmann::json& value, const std::string& path,
               std::vector<std::string>& found) const {
        static const std::set<std::string> kKnown{
            "$schema", "$id", "title", "description", "$defs", "type", "enum", "const", "properties", "required",
            "additionalProperties", "items", "maxItems", "minimum", "maximum", "pattern", "anyOf", "$ref"};
        for (const auto& item : schema.items()) {
            if (!kKnown.contains(item.key())) found.push_back(path + ": unsupported keyword " + item.key());
        }
        if (schema.contains("$ref")) {
            // The reference must be a JSON string for this conversion. Only "#/$defs/NAME" with
            // NAME a key of the root's $defs resolves: "#/$defs/level" checks against
            // root_["$defs"]["level"].
            const std::string reference = schema["$ref"];
            const std::string prefix = "#/$defs/";
            if (!reference.starts_with(prefix) || !root_["$defs"].contains(reference.substr(prefix.size()))) {
                found.push_back(path + ": unresolved $ref " + reference);
                return;
            }
            // The target is checked at the same path, and the keywords beside $ref in this schema
            // are then checked as well.
            check(root_["$defs"][reference.substr(prefix.size())], value, path, found);
        }
        if (schema.contains("anyOf")) {
            // Each branch is checked into its own vector, so a failing branch's problems never
            // reach found unless that branch is chosen. The first conforming branch ends the
            // check. Otherwise the branch with the fewest problems is reported, and a tie keeps
            // the earlier branch because the comparison is strict: branches giving 3, 1 and 1
            // problems report the second. An empty anyOf reports the headline alone.
            std::vector<std::string> closest;
            bool first = true;
            for (const nlohmann::json& branch : schema["anyOf"]) {
                std::vector<std::string> branchProblems;
                check(branch, value, path, branchProblems);
                if (branchProblems.empty()) return;
                if (first || branchProblems.size() < closest.size()) closest = branchProblems;
                first = false;
            }
            found.push_back(path + ": matches none of anyOf; the closest branch says:");
            found.insert(found.end(), closest.begin(), closest.end());
            return;
        }
        if (schema.contains("type")) {
            const nlohmann::json& type = schema["type"];
            bool matches = false;
            // A single type string is wrapped in a one-element array, so "string" and
            // ["string","null"] share one loop; any listed type that matches passes the value.
            for (const nlohmann::json& one : type.is_array() ? type : nlohmann::json::array({type})) {
                matches = matches || hasType(value, one.get<std::string>());
            }
            if (!matches) {
                found.push_back(path + ": expected type " + type.dump() + ", got " + value.dump());
                return;
            }
        }
        if (schema.contains("const") && value != schema["const"]) {
            found.push_back(path + ": expected " + schema["const"].dump() + ", got " + value.dump());
        }
        if (schema.contains("enum")) {
            bool listed = false;
            for (const nlohmann::json& allowed : schema["enum"]) listed = listed || allowed == value;
            if (!listed) found.push_back(path + ": " + value.dump() + " is not one of " + schema["enum"].dump());
        }
        // Bounds are inclusive and compared as double: with minimum 1, the value 1 passes and 0.5
        // fails. Values that are not numbers skip both bounds.
        if (value.is_number()) {
            if (schema.contains("minimum") && value.get<double>() < schema["minimum"].get<double>()) {
                found.push_back(path + ": below the minimum");
            }
            if (schema.contains("maximum") && value.get<double>() > schema["maximum"].get<double>()) {
                found.push_back(path + ": above the maximum");
            }
        }
        // regex_search matches anywhere in the string, so a pattern needs ^ and $ to cover the
        // whole value. The regex is compiled anew on each call, using std::regex's default
        // ECMAScript grammar.
        if (value.is_string() && schema.contains("pattern") &&
            !std::regex_search(value.get<std::string>(), std::regex(schema["pattern"].get<std::string>()))) {
            found.push_back(path + ": " + value.dump() + " does not match " + schema["pattern"].dump());
        }
        if (value.is_array()) {
            // maxItems is inclusive: with maxItems 2, a three-element array gets one problem, and
            // items still checks every element, at paths such as "$.list[2]".
            if (schema.contains("maxItems") && value.size() > schema["maxItems"].get<std::size_t>()) {
                found.push_back(path + ": more than " + schema["maxItems"].dump() + " items");
            }
            if (schema.contains("items")) {
                for (std::size_t index = 0; index < value.size(); ++index) {
                    check(schema["items"], value[index], path + "[" + std::to_string(index) + "]", found);
                }
            }
        }
        if (value.is_object()) {
            if (schema.contains("required")) {
                // Each absent required key is reported on its own. Present keys are checked with
                // the rest of the members below.
                for (const nlohmann::json& key : schema["required"]) {
                    if (!value.contains(key.get<std::string>())) {
                        found.push_back(path + ": missing " + key.get<std::string>());
                    }
                }
            }
            // Members named in properties go to their own schema. Any other member goes to
            // additionalProperties, which rejects it when false, checks it when it is a schema,
            // and admits it unchecked when true or absent.
            for (const auto& item : value.items()) {
                const std::string child = path + "." + item.key();
                if (schema.contains("properties") && schema["properties"].contains(item.key())) {
                    check(schema["properties"][item.key()], item.value(), child, found);
                } else if (schema.contains("additionalProperties")) {
                    const nlohmann::json& additional = schema["additionalProperties"];
                    if (additional.is_boolean()) {
                        if (!additional.get<bool>()) found.push_back(child + ": not allowed here");
                    } else {
                        check(additional, item.value(), child, found);
                    }
                }
            }
        }
    }

    // The whole schema, used both as the starting node and as the only source of $defs.
    nlohmann::json root_;
};

}  // namespace ps::cli::testing
