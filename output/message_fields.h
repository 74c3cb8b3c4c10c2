#pragma once
// Declaring a message type once. A message is a plain struct that crosses
// between the core and a shell (an action, a snapshot, an effect); it is
// described by one line after its definition,
//
//     CORVANA_MESSAGE(SlotCardView, slot, title, hint, ready)
//
// which lists its fields in the order they travel. The JSON writer and reader
// (output/message_json.h) and the TypeScript declarations
// (output/message_typescript.h) are derived from that line, so a field's name
// is spelled in the struct and in its description and nowhere else.
//
// Enumerations that travel by name are declared with CORVANA_ENUM, which
// defines the enum class and its names together:
//
//     CORVANA_ENUM(ReportMode, daily, delivery, afterSales, opinions)
//
// Both macros are used at namespace scope in the namespace of the type; the
// functions they define are found by argument-dependent lookup.
#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

// ---- one macro applied to each of up to 16 arguments --------------------------
#define CORVANA_FE_1(f, x) f(x)
#define CORVANA_FE_2(f, x, ...) f(x) CORVANA_FE_1(f, __VA_ARGS__)
#define CORVANA_FE_3(f, x, ...) f(x) CORVANA_FE_2(f, __VA_ARGS__)
#define CORVANA_FE_4(f, x, ...) f(x) CORVANA_FE_3(f, __VA_ARGS__)
#define CORVANA_FE_5(f, x, ...) f(x) CORVANA_FE_4(f, __VA_ARGS__)
#define CORVANA_FE_6(f, x, ...) f(x) CORVANA_FE_5(f, __VA_ARGS__)
#define CORVANA_FE_7(f, x, ...) f(x) CORVANA_FE_6(f, __VA_ARGS__)
#define CORVANA_FE_8(f, x, ...) f(x) CORVANA_FE_7(f, __VA_ARGS__)
#define CORVANA_FE_9(f, x, ...) f(x) CORVANA_FE_8(f, __VA_ARGS__)
#define CORVANA_FE_10(f, x, ...) f(x) CORVANA_FE_9(f, __VA_ARGS__)
#define CORVANA_FE_11(f, x, ...) f(x) CORVANA_FE_10(f, __VA_ARGS__)
#define CORVANA_FE_12(f, x, ...) f(x) CORVANA_FE_11(f, __VA_ARGS__)
#define CORVANA_FE_13(f, x, ...) f(x) CORVANA_FE_12(f, __VA_ARGS__)
#define CORVANA_FE_14(f, x, ...) f(x) CORVANA_FE_13(f, __VA_ARGS__)
#define CORVANA_FE_15(f, x, ...) f(x) CORVANA_FE_14(f, __VA_ARGS__)
#define CORVANA_FE_16(f, x, ...) f(x) CORVANA_FE_15(f, __VA_ARGS__)
#define CORVANA_FE_PICK(_1, _2, _3, _4, _5, _6, _7, _8, _9, _10, _11, _12, _13, _14, _15, _16, N, ...) N
#define CORVANA_FOR_EACH(f, ...)                                                                              \
    CORVANA_FE_PICK(__VA_ARGS__, CORVANA_FE_16, CORVANA_FE_15, CORVANA_FE_14, CORVANA_FE_13, CORVANA_FE_12,  \
                    CORVANA_FE_11, CORVANA_FE_10, CORVANA_FE_9, CORVANA_FE_8, CORVANA_FE_7, CORVANA_FE_6,     \
                    CORVANA_FE_5, CORVANA_FE_4, CORVANA_FE_3, CORVANA_FE_2, CORVANA_FE_1)                     \
    (f, __VA_ARGS__)

// ---- messages -----------------------------------------------------------------
#define CORVANA_MESSAGE_FIELD(field) visit(#field, self.field);

// Defines visitMessageFields(self, visit), which calls visit(name, member)
// for each listed field in order (for a const and a mutable struct), and
// messageTypeName(const Type*), the struct's name.
#define CORVANA_MESSAGE(Type, ...)                                                                     \
    template <class Visit>                                                                             \
    constexpr void visitMessageFields([[maybe_unused]] const Type& self, [[maybe_unused]] Visit&& visit) { \
        __VA_OPT__(CORVANA_FOR_EACH(CORVANA_MESSAGE_FIELD, __VA_ARGS__))                               \
    }                                                                                                  \
    template <class Visit>                                                                             \
    constexpr void visitMessageFields([[maybe_unused]] Type& self, [[maybe_unused]] Visit&& visit) {   \
        __VA_OPT__(CORVANA_FOR_EACH(CORVANA_MESSAGE_FIELD, __VA_ARGS__))                               \
    }                                                                                                  \
    constexpr std::string_view messageTypeName(const Type*) { return #Type; }

// Names a std::variant of messages (a `using` alias), for the TypeScript
// union that stands for it.
#define CORVANA_MESSAGE_UNION(Alias) \
    constexpr std::string_view messageTypeName(const Alias*) { return #Alias; }

// ---- enumerations -------------------------------------------------------------
#define CORVANA_ENUM_NAME(value) #value,

// Defines `enum class Type { values... }` and enumNames(const Type*), the
// values' names in order.
#define CORVANA_ENUM(Type, ...)                                                                  \
    enum class Type { __VA_ARGS__ };                                                             \
    constexpr auto enumNames(const Type*) {                                                      \
        return std::to_array<std::string_view>({CORVANA_FOR_EACH(CORVANA_ENUM_NAME, __VA_ARGS__)}); \
    }                                                                                            \
    constexpr std::string_view messageTypeName(const Type*) { return #Type; }

namespace corvana {

// The name of an enumerated value ("daily"); "" for a value outside the list.
template <class E>
constexpr std::string_view enumName(E value) {
    constexpr auto names = enumNames(static_cast<const E*>(nullptr));
    const auto index = static_cast<std::size_t>(value);
    return index < names.size() ? names[index] : std::string_view();
}

// The value of a name, or none.
template <class E>
constexpr std::optional<E> enumFromName(std::string_view name) {
    constexpr auto names = enumNames(static_cast<const E*>(nullptr));
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (names[i] == name) return static_cast<E>(i);
    }
    return std::nullopt;
}

// The message's struct name ("SlotCardView"), or the enumeration's.
template <class T>
constexpr std::string_view messageName() {
    return messageTypeName(static_cast<const T*>(nullptr));
}

// A concept for the described structs and enumerations.
template <class T>
concept DescribedMessage = requires(const T& t) { visitMessageFields(t, [](const char*, const auto&) {}); };
template <class T>
concept DescribedEnum = requires { enumNames(static_cast<const T*>(nullptr)); };

}  // namespace corvana
