#pragma once
// TypeScript declarations of declared messages (output/message_fields.h), so
// that the page's types are the core's: an interface per message, a union of
// names per enumeration, a union of tagged interfaces per variant.
//
//     TypeScriptDeclarations ts;
//     ts.add<WorkbenchAction>();   // and everything it refers to
//     ts.addText("WORKBENCH_FAILURE_TEXT", WORKBENCH_FAILURE_TEXT);
//     ts.text();                   // the module's text
//
// A type that is neither declared nor a plain value (a drawing, for one) is
// named through a specialisation of TypeScriptExternal made before add<>():
// its TypeScript name and the declaration that gives it, written into the
// module before the messages, so that a generated module imports nothing.
#include <set>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "output/message_fields.h"
#include "output/message_json.h"

namespace corvana {

template <class T>
struct TypeScriptExternal;  // { static constexpr std::string_view name, declaration; }

template <class T>
concept HasTypeScriptExternal = requires { TypeScriptExternal<T>::name; };

class TypeScriptDeclarations {
public:
    // Declares T (a message, an enumeration, or a variant of messages with a
    // name) and every type it refers to, once each, in the order met.
    template <class T>
    void add() {
        typeOf<T>();
    }

    // Exports a text of the core's that the page shows on its own, as a
    // constant of that name, so that the text is still spelled only in C++.
    void addText(std::string_view name, std::string_view text) {
        texts_.push_back("export const " + std::string(name) + " = " + stringLiteral(text) + ";\n");
    }

    // The module: the external types' declarations, then the messages', then
    // the texts.
    std::string text() const {
        std::string out;
        for (std::size_t i = 0; i < externals_.size(); ++i) {
            if (i > 0) out += "\n";
            out += externals_[i];
        }
        for (std::size_t i = 0; i < declarations_.size(); ++i) {
            if (i > 0 || !externals_.empty()) out += "\n";
            out += declarations_[i];
        }
        if (!texts_.empty() && !out.empty()) out += "\n";
        for (const std::string& text : texts_) out += text;
        return out;
    }

private:
    template <class T>
    static constexpr bool isOptional = message_json::IsOptional<T>::value;
    template <class T>
    static constexpr bool isVector = message_json::IsVector<T>::value;
    template <class T>
    static constexpr bool isVariant = message_json::IsVariant<T>::value;

    // The TypeScript type of a field of C++ type T, declaring T when it is
    // declared in C++.
    template <class T>
    std::string typeOf() {
        if constexpr (HasTypeScriptExternal<T>) {
            const std::string name(TypeScriptExternal<T>::name);
            if (declared(name)) externals_.emplace_back(TypeScriptExternal<T>::declaration);
            return name;
        } else if constexpr (std::is_same_v<T, std::string>) {
            return "string";
        } else if constexpr (std::is_same_v<T, bool>) {
            return "boolean";
        } else if constexpr (std::is_arithmetic_v<T>) {
            return "number";
        } else if constexpr (DescribedEnum<T>) {
            const std::string name(messageName<T>());
            if (declared(name)) {
                std::string values;
                for (std::string_view value : enumNames(static_cast<const T*>(nullptr))) {
                    values += (values.empty() ? "" : " | ") + quoted(value);
                }
                declarations_.push_back("export type " + name + " = " + values + ";\n");
            }
            return name;
        } else if constexpr (isOptional<T>) {
            return typeOf<typename T::value_type>() + " | null";
        } else if constexpr (isVector<T>) {
            const std::string item = typeOf<typename T::value_type>();
            return item.find(' ') == std::string::npos ? item + "[]" : "(" + item + ")[]";
        } else if constexpr (isVariant<T>) {
            const std::string name(messageName<T>());
            if (declared(name)) {
                const std::size_t at = declarations_.size();
                declarations_.emplace_back();
                std::string alternatives;
                addAlternatives<T>(alternatives);
                declarations_[at] = "export type " + name + " =" + alternatives + ";\n";
            }
            return name;
        } else if constexpr (DescribedMessage<T>) {
            const std::string name(messageName<T>());
            if (declared(name)) declareInterface<T>(name, "");
            return name;
        } else {
            static_assert(!sizeof(T), "name the TypeScript type of this C++ type with TypeScriptExternal");
        }
    }

    template <class Variant, std::size_t I = 0>
    void addAlternatives(std::string& alternatives) {
        if constexpr (I < std::variant_size_v<Variant>) {
            using A = std::variant_alternative_t<I, Variant>;
            const std::string name(messageName<A>());
            if (declared(name)) declareInterface<A>(name, messageTag<A>());
            alternatives += "\n  | " + name;
            addAlternatives<Variant, I + 1>(alternatives);
        }
    }

    // `tag` is the "type" member of a variant's alternative; empty for none.
    template <class T>
    void declareInterface(const std::string& name, const std::string& tag) {
        const std::size_t at = declarations_.size();
        declarations_.emplace_back();
        std::string body;
        if (!tag.empty()) body += "  type: " + quoted(tag) + ";\n";
        T sample{};
        visitMessageFields(sample, [&](const char* field, const auto& value) {
            body += std::string("  ") + field + ": " + typeOf<std::decay_t<decltype(value)>>() + ";\n";
        });
        declarations_[at] = "export interface " + name + " {\n" + body + "}\n";
    }

    // True the first time a name is met.
    bool declared(const std::string& name) { return names_.insert(name).second; }

    static std::string quoted(std::string_view text) { return "'" + std::string(text) + "'"; }

    // A single-quoted TypeScript string of any text: the quote, the backslash
    // and the control characters escaped, everything else (UTF-8) as it is.
    static std::string stringLiteral(std::string_view text) {
        static constexpr char HEX[] = "0123456789abcdef";
        std::string out = "'";
        for (const char c : text) {
            const auto byte = static_cast<unsigned char>(c);
            if (c == '\'' || c == '\\') {
                out += '\\';
                out += c;
            } else if (c == '\n') {
                out += "\\n";
            } else if (byte < 0x20 || byte == 0x7f) {
                out += "\\x";
                out += HEX[byte >> 4];
                out += HEX[byte & 0xf];
            } else {
                out += c;
            }
        }
        return out + "'";
    }

    std::set<std::string> names_;
    std::vector<std::string> externals_;
    std::vector<std::string> declarations_;
    std::vector<std::string> texts_;
};

}  // namespace corvana
