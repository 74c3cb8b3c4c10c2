// Messages declared once: their JSON both ways and their TypeScript types
// come from one description.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "output/message_fields.h"
#include "output/message_json.h"
#include "output/message_typescript.h"

namespace corvana::message_test {

// The values number from 0 in this order and index the list of names, so darkBlue is 1 and finds
// the second name.
CORVANA_ENUM(Shade, light, darkBlue)

struct Point {
    double x = 0;
    int y = 0;
    // The round-trip checks compare whole values, and comparing a Sample needs this for its
    // optional and vector of points.
    bool operator==(const Point&) const = default;
};
// The two fields take different paths: x goes through jsonNumber, while y is cast to long long and
// is range checked when read.
CORVANA_MESSAGE(Point, x, y)

struct Sample {
    std::string name;
    bool shown = false;
    long long count = 0;
    Shade shade = Shade::light;
    std::optional<Point> at;
    std::vector<std::string> tags;
    std::vector<Point> trail;
    bool operator==(const Sample&) const = default;
};
// This order fixes the order of members in both the JSON and the TypeScript, so the expected texts
// below depend on it.
CORVANA_MESSAGE(Sample, name, shown, count, shade, at, tags, trail)

struct MovePoint {
    Point to;
    bool operator==(const MovePoint&) const = default;
};
CORVANA_MESSAGE(MovePoint, to)
struct ClearAll {
    bool operator==(const ClearAll&) const = default;
};
// With no fields listed, __VA_OPT__ leaves the visiting functions empty, and only the type tag is
// written for this alternative.
CORVANA_MESSAGE(ClearAll)
using SampleAction = std::variant<MovePoint, ClearAll>;
// An alias is not a type of its own: the name is attached to the variant, so a second alias of the
// same variant declared here would define the same function twice.
CORVANA_MESSAGE_UNION(SampleAction)

TEST(MessageJson, WritesFieldsInTheirOrderWithTheirForms) {
    // The trail point shows that a whole double is written without a fraction: 3.0 comes out as 3,
    // while 1.5 keeps its digits.
    Sample s{"中\"文", true, 12, Shade::darkBlue, Point{1.5, -2}, {"a", "b"}, {Point{3, 4}}};
    EXPECT_EQ(messageToJsonText(s),
              R"({"name":"中\"文","shown":true,"count":12,"shade":"darkBlue","at":{"x":1.5,"y":-2},"tags":["a","b"],)"
              R"("trail":[{"x":3,"y":4}]})");
    EXPECT_EQ(messageToJsonText(Sample{}),
              R"({"name":"","shown":false,"count":0,"shade":"light","at":null,"tags":[],"trail":[]})");
    // The tag comes first because the writer sets it before it visits the fields of the
    // alternative.
    EXPECT_EQ(messageToJsonText(SampleAction{MovePoint{Point{0.25, 1}}}), R"({"type":"movePoint","to":{"x":0.25,"y":1}})");
    EXPECT_EQ(messageToJsonText(SampleAction{ClearAll{}}), R"({"type":"clearAll"})");
    EXPECT_EQ(messageToJsonText(std::string("RQ\xff")), "\"RQ\xEF\xBF\xBD\"") << "bytes that are not UTF-8";
}

TEST(MessageJson, ReadsWhatItWrites) {
    const Sample s{"名", true, -3, Shade::darkBlue, Point{0.5, 7}, {"x"}, {Point{1, 2}, Point{-1, 0}}};
    EXPECT_EQ(messageFromJsonText<Sample>(messageToJsonText(s), "sample"), s);
    // A default SampleAction holds MovePoint, so getting ClearAll back shows that the reader
    // replaced the alternative.
    EXPECT_EQ(messageFromJsonText<SampleAction>(R"({"type":"clearAll"})", "action"), SampleAction{ClearAll{}});
    // An optional may be missing; other members may be extra.
    const Sample read = messageFromJsonText<Sample>(
        R"({"name":"n","shown":false,"count":1,"shade":"light","tags":[],"trail":[],"more":{}})", "sample");
    // A missing optional is reset rather than refused. The extra member passes because the reader
    // looks up declared names only.
    EXPECT_EQ(read.at, std::nullopt);
}

// Each text has one defect, since reading stops at the first refusal. The path grows with each
// level: sample, then .trail, then [0], then .y. An optional adds no step of its own, hence
// sample.at.x. The count 9223372036854775808 is 2^63, one more than a long long holds; it is
// parsed as unsigned and compared with the maximum as such.
TEST(MessageJson, RefusalsNameThePlace) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {R"({"name":"n","shown":false,"count":1,"shade":"light","tags":[],"trail":[{"x":1}]})", "sample.trail[0].y: missing"},
        {R"({"name":"n","shown":false,"count":1,"shade":"dark","tags":[],"trail":[]})", "sample.shade: unknown value \"dark\""},
        {R"({"name":"n","shown":false,"count":1,"shade":"light","tags":[1],"trail":[]})", "sample.tags[0]: not text"},
        {R"({"name":"n","shown":false,"count":1,"shade":"light","tags":{},"trail":[]})", "sample.tags: not an array"},
        {R"({"name":"n","shown":0,"count":1,"shade":"light","tags":[],"trail":[]})", "sample.shown: not true or false"},
        {R"({"name":"n","shown":false,"count":1,"shade":"light","at":{"x":"1","y":1},"tags":[],"trail":[]})",
         "sample.at.x: not a number"},
        {R"({"name":"n","shown":false,"count":9223372036854775808,"shade":"light","tags":[],"trail":[]})",
         "sample.count: out of range"},
    };
    for (const auto& [text, message] : cases) {
        try {
            messageFromJsonText<Sample>(text, "sample");
            ADD_FAILURE() << "accepted: " << text;
        } catch (const BadMessageJson& e) {
            EXPECT_EQ(std::string(e.what()), message) << text;
        }
    }
    // 2147483648 is 2^31, one more than a 32-bit int holds, so the limit applied is that of the
    // field's own type.
    EXPECT_THROW(messageFromJsonText<Point>(R"({"x":1,"y":2147483648})", "p"), BadMessageJson) << "beyond an int";
}

// Point is declared where MovePoint first needs it, and is not repeated when Sample uses it twice
// more. The type member appears only in the alternatives of the union, with the same tag that the
// JSON carries; Point and Sample have none.
TEST(MessageTypeScript, DeclaresEachTypeOnceInTheOrderMet) {
    TypeScriptDeclarations ts;
    ts.add<SampleAction>();
    ts.add<Sample>();
    EXPECT_EQ(ts.text(),
              "export type SampleAction =\n"
              "  | MovePoint\n"
              "  | ClearAll;\n"
              "\n"
              "export interface MovePoint {\n"
              "  type: 'movePoint';\n"
              "  to: Point;\n"
              "}\n"
              "\n"
              "export interface Point {\n"
              "  x: number;\n"
              "  y: number;\n"
              "}\n"
              "\n"
              "export interface ClearAll {\n"
              "  type: 'clearAll';\n"
              "}\n"
              "\n"
              "export interface Sample {\n"
              "  name: string;\n"
              "  shown: boolean;\n"
              "  count: number;\n"
              "  shade: Shade;\n"
              "  at: Point | null;\n"
              "  tags: string[];\n"
              "  trail: Point[];\n"
              "}\n"
              "\n"
              "export type Shade = 'light' | 'darkBlue';\n");
}

// A type the messages carry but do not declare, named for TypeScript by its
// own declaration.
struct Stroke {};
// Uses the external type both directly and inside a vector, so its declaration is asked for twice.
struct Sketch {
    Stroke first;
    std::vector<Stroke> rest;
};
CORVANA_MESSAGE(Sketch, first, rest)

}  // namespace corvana::message_test

namespace corvana {
// A specialisation has to stand in a namespace enclosing its template, so the test namespace is
// closed here and opened again below. It must also come before the first use that would
// instantiate the template for Stroke.
template <>
struct TypeScriptExternal<message_test::Stroke> {
    static constexpr std::string_view name = "Stroke";
    static constexpr std::string_view declaration = "export type Stroke = [name: string, ...args: number[]];\n";
};
}  // namespace corvana

namespace corvana::message_test {

TEST(MessageTypeScript, DeclaresAnExternalTypeOnceBeforeTheMessagesAndImportsNothing) {
    TypeScriptDeclarations ts;
    ts.add<Sketch>();
    EXPECT_EQ(ts.text(),
              "export type Stroke = [name: string, ...args: number[]];\n"
              "\n"
              "export interface Sketch {\n"
              "  first: Stroke;\n"
              "  rest: Stroke[];\n"
              "}\n");
}

// The tab is spelled \x09 and is followed by a d. In JavaScript that escape takes exactly two hex
// digits, so the d remains a letter of its own.
TEST(MessageTypeScript, ExportsTextsAfterTheMessagesAsTheyAreSpelled) {
    TypeScriptDeclarations ts;
    ts.add<Point>();
    ts.addText("FAILURE_TEXT", "处理失败，请重试");
    ts.addText("QUOTED_TEXT", "it's a\\b\nc\td");
    EXPECT_EQ(ts.text(),
              "export interface Point {\n"
              "  x: number;\n"
              "  y: number;\n"
              "}\n"
              "\n"
              "export const FAILURE_TEXT = '处理失败，请重试';\n"
              "export const QUOTED_TEXT = 'it\\'s a\\\\b\\nc\\x09d';\n");

    // With no types before it, the constant starts the text without a leading blank line.
    TypeScriptDeclarations alone;
    alone.addText("EMPTY_TEXT", "");
    EXPECT_EQ(alone.text(), "export const EMPTY_TEXT = '';\n");
}

// Lookup by name is exact, so a different capital letter gives no value instead of a near match.
TEST(MessageEnums, NamesBothWays) {
    EXPECT_EQ(enumName(Shade::darkBlue), "darkBlue");
    EXPECT_EQ(enumFromName<Shade>("light"), Shade::light);
    EXPECT_EQ(enumFromName<Shade>("Light"), std::nullopt);
    EXPECT_EQ(messageName<Shade>(), "Shade");
}

}  // namespace corvana::message_test
