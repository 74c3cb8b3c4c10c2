#pragma once
// The JSON forms of declared messages (output/message_fields.h), both ways,
// derived from their descriptions. Include it in .cpp files only.
//
// The forms:
// - a message is an object with its fields in the declared order;
// - a std::variant of messages is the alternative's object with a first
//   member "type" holding the struct's name in lower camel case
//   (SwitchMode → "switchMode");
// - an enumeration is its value's name; std::optional is the value or null;
//   std::vector an array; text, whole numbers, numbers and booleans as such;
// - any other type is written by a `Json toJsonValue(const T&)` found by
//   argument-dependent lookup next to the type (a drawing, for one), and has
//   no reader.
// Reading is strict: every field must be there with a value of its type,
// but a std::optional may be missing or null; unknown members are ignored.
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "output/json_text.h"
#include "output/message_fields.h"

namespace corvana {

// JSON that does not have the form of the message it should be: the message
// names where ("action.slot: unknown value").
class BadMessageJson : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

// "switchMode" for SwitchMode: the "type" of a variant's alternative.
template <class T>
std::string messageTag() {
    std::string tag(messageName<T>());
    if (!tag.empty() && tag[0] >= 'A' && tag[0] <= 'Z') tag[0] = static_cast<char>(tag[0] - 'A' + 'a');
    return tag;
}

namespace message_json {

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};
template <class T>
struct IsVector : std::false_type {};
template <class T>
struct IsVector<std::vector<T>> : std::true_type {};
template <class T>
struct IsVariant : std::false_type {};
template <class... T>
struct IsVariant<std::variant<T...>> : std::true_type {};

template <class T>
Json write(const T& value);

template <class T>
Json writeObject(const T& message) {
    Json j = Json::object();
    visitMessageFields(message, [&](const char* name, const auto& field) { j[name] = write(field); });
    return j;
}

template <class T>
Json write(const T& value) {
    if constexpr (std::is_same_v<T, std::string>) {
        return value;
    } else if constexpr (std::is_same_v<T, bool>) {
        return value;
    } else if constexpr (std::is_integral_v<T>) {
        return static_cast<long long>(value);
    } else if constexpr (std::is_floating_point_v<T>) {
        return jsonNumber(value);
    } else if constexpr (DescribedEnum<T>) {
        return std::string(enumName(value));
    } else if constexpr (IsOptional<T>::value) {
        return value ? write(*value) : Json(nullptr);
    } else if constexpr (IsVector<T>::value) {
        Json array = Json::array();
        for (const auto& item : value) array.push_back(write(item));
        return array;
    } else if constexpr (IsVariant<T>::value) {
        return std::visit(
            [](const auto& alternative) {
                using A = std::decay_t<decltype(alternative)>;
                Json j = Json::object();
                j["type"] = messageTag<A>();
                visitMessageFields(alternative, [&](const char* name, const auto& field) { j[name] = write(field); });
                return j;
            },
            value);
    } else if constexpr (DescribedMessage<T>) {
        return writeObject(value);
    } else {
        return toJsonValue(value);
    }
}

[[noreturn]] inline void refuse(const std::string& path, std::string_view problem) {
    throw BadMessageJson(path + ": " + std::string(problem));
}

template <class T>
void read(const Json& j, T& out, const std::string& path);

template <class T>
void readFields(const Json& j, T& out, const std::string& path) {
    if (!j.is_object()) refuse(path, "not an object");
    visitMessageFields(out, [&](const char* name, auto& field) {
        using F = std::decay_t<decltype(field)>;
        const auto member = j.find(name);
        if (member == j.end()) {
            if constexpr (IsOptional<F>::value) {
                field.reset();
                return;
            } else {
                refuse(path + "." + name, "missing");
            }
        }
        read(*member, field, path + "." + name);
    });
}

// Reads the alternative of `out` whose tag is `tag`; false when none is.
template <class Variant, std::size_t I = 0>
bool readAlternative(const Json& j, const std::string& tag, Variant& out, const std::string& path) {
    if constexpr (I == std::variant_size_v<Variant>) {
        return false;
    } else {
        using A = std::variant_alternative_t<I, Variant>;
        if (tag != messageTag<A>()) return readAlternative<Variant, I + 1>(j, tag, out, path);
        A alternative{};
        readFields(j, alternative, path);
        out = std::move(alternative);
        return true;
    }
}

template <class T>
void read(const Json& j, T& out, const std::string& path) {
    if constexpr (std::is_same_v<T, std::string>) {
        if (!j.is_string()) refuse(path, "not text");
        out = j.get<std::string>();
    } else if constexpr (std::is_same_v<T, bool>) {
        if (!j.is_boolean()) refuse(path, "not true or false");
        out = j.get<bool>();
    } else if constexpr (std::is_integral_v<T>) {
        if (!j.is_number_integer()) refuse(path, "not a whole number");
        if (j.is_number_unsigned() ? j.get<unsigned long long>() > static_cast<unsigned long long>(std::numeric_limits<T>::max())
                                   : (j.get<long long>() < static_cast<long long>(std::numeric_limits<T>::min()) ||
                                      j.get<long long>() > static_cast<long long>(std::numeric_limits<T>::max()))) {
            refuse(path, "out of range");
        }
        out = j.get<T>();
    } else if constexpr (std::is_floating_point_v<T>) {
        if (!j.is_number()) refuse(path, "not a number");
        out = j.get<T>();
    } else if constexpr (DescribedEnum<T>) {
        if (!j.is_string()) refuse(path, "not text");
        const auto value = enumFromName<T>(j.get_ref<const std::string&>());
        if (!value) refuse(path, "unknown value \"" + j.get<std::string>() + "\"");
        out = *value;
    } else if constexpr (IsOptional<T>::value) {
        if (j.is_null()) {
            out.reset();
        } else {
            typename T::value_type value{};
            read(j, value, path);
            out = std::move(value);
        }
    } else if constexpr (IsVector<T>::value) {
        if (!j.is_array()) refuse(path, "not an array");
        out.clear();
        for (std::size_t i = 0; i < j.size(); ++i) {
            typename T::value_type item{};
            read(j[i], item, path + "[" + std::to_string(i) + "]");
            out.push_back(std::move(item));
        }
    } else if constexpr (IsVariant<T>::value) {
        if (!j.is_object()) refuse(path, "not an object");
        const auto type = j.find("type");
        if (type == j.end() || !type->is_string()) refuse(path + ".type", "missing");
        if (!readAlternative(j, type->get<std::string>(), out, path)) {
            refuse(path + ".type", "unknown value \"" + type->get<std::string>() + "\"");
        }
    } else {
        static_assert(DescribedMessage<T>, "a type read from JSON must be declared with CORVANA_MESSAGE");
        readFields(j, out, path);
    }
}

}  // namespace message_json

// The JSON value of a message, an enumeration, a variant of messages, or a
// vector or optional of them.
template <class T>
Json messageToJson(const T& value) {
    return message_json::write(value);
}

// The compact JSON text of the same.
template <class T>
std::string messageToJsonText(const T& value) {
    return jsonText(messageToJson(value));
}

// Reads `T` from a JSON value; `what` names the value in the message of a
// refusal. Throws BadMessageJson.
template <class T>
T messageFromJson(const Json& json, const std::string& what) {
    T value{};
    message_json::read(json, value, what);
    return value;
}

// Reads `T` from JSON text. Throws BadMessageJson, also for text that is not JSON.
template <class T>
T messageFromJsonText(std::string_view text, const std::string& what) {
    Json json;
    try {
        json = Json::parse(text);
    } catch (const Json::exception& e) {
        throw BadMessageJson(what + ": not JSON: " + e.what());
    }
    return messageFromJson<T>(json, what);
}

}  // namespace corvana
