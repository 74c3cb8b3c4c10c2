/*
 * Checks the markup HtmlWriter produces by comparing whole strings. One table sends each input
 * through both text() and an attribute value, since the two places escape different characters. A
 * second table runs a small build function on a fresh writer and compares the result of html().
 * Two plain tests cover what the tables do not: the exception from an unbalanced close(), and
 * take(). The name of each case becomes part of its gtest name, so it must be unique within its
 * table and a valid gtest name.
 */
#include "output/html_writer.h"

#include <gtest/gtest.h>

#include <ostream>

#include <functional>
#include <stdexcept>

namespace corvana {
namespace {

// One input with its two expected forms. The expected strings hold only the escaped value; the
// test adds the markup around the attribute itself.
struct EscapeCase {
    const char* name;
    std::string input;
    std::string text;       // as text content
    std::string attribute;  // as an attribute value
};
// Names the case in test listings instead of dumping its bytes.
void PrintTo(const EscapeCase& c, std::ostream* os) { *os << c.name; }

class EscapeCases : public ::testing::TestWithParam<EscapeCase> {};

TEST_P(EscapeCases, MatchesBrowserSerialisation) {
    const auto& c = GetParam();
    HtmlWriter text;
    text.text(c.input);
    EXPECT_EQ(text.html(), c.text);
    HtmlWriter attribute;
    // A void element leaves the attribute value as the only part that varies, so a mismatch points
    // at the escaping. Attributes holds string views; c.input belongs to the test parameter and
    // outlives the call.
    attribute.voidElement("img", {{"alt", c.input}});
    EXPECT_EQ(attribute.html(), "<img alt=\"" + c.attribute + "\">");
}

// The ampersand case shows that an entity already in the input is escaped again, because text()
// treats its argument as plain characters. The no-break space literal is split before the b, since
// b is a hex digit and would otherwise be read as part of the \xA0 escape. The lone C2 case ends
// on the first byte of a two-byte sequence, where looking for the second byte must not run past
// the end.
INSTANTIATE_TEST_SUITE_P(
    Cases, EscapeCases,
    ::testing::Values(
        EscapeCase{"plain", "交付 abc 123", "交付 abc 123", "交付 abc 123"},
        EscapeCase{"empty", "", "", ""},
        EscapeCase{"script", "<script>alert(1)</script>", "&lt;script&gt;alert(1)&lt;/script&gt;",
                   "<script>alert(1)</script>"},
        EscapeCase{"ampersand", "A&B &amp;", "A&amp;B &amp;amp;", "A&amp;B &amp;amp;"},
        EscapeCase{"quotes", "\"x\" 'y'", "\"x\" 'y'", "&quot;x&quot; 'y'"},
        EscapeCase{"attributeBreakout", "\" onmouseover=\"x", "\" onmouseover=\"x",
                   "&quot; onmouseover=&quot;x"},
        EscapeCase{"lineBreaksKept", "a\r\nb\nc\rd\te", "a\r\nb\nc\rd\te", "a\r\nb\nc\rd\te"},
        EscapeCase{"noBreakSpace", "a\xC2\xA0" "b\xC2\xA0", "a&nbsp;b&nbsp;", "a&nbsp;b&nbsp;"},
        // Other characters that begin with the byte C2 stay as they are.
        EscapeCase{"otherC2Characters", "\xC2\xA9\xC2\xB7", "\xC2\xA9\xC2\xB7", "\xC2\xA9\xC2\xB7"},
        EscapeCase{"ideographicSpaceAndFullWidth", "（完成✔）\xE3\x80\x80：", "（完成✔）\xE3\x80\x80：",
                   "（完成✔）\xE3\x80\x80："},
        EscapeCase{"loneC2AtEnd", "a\xC2", "a\xC2", "a\xC2"}),
    [](const auto& info) { return std::string(info.param.name); });

// The build step is a std::function so that lambdas of different types fit in one table.
struct WriterCase {
    const char* name;
    std::function<void(HtmlWriter&)> build;
    std::string html;
};
// Names the case in test listings instead of dumping its bytes.
void PrintTo(const WriterCase& c, std::ostream* os) { *os << c.name; }

class WriterCases : public ::testing::TestWithParam<WriterCase> {};

// The writer is created here for each case, so no open elements or text carry over from another
// one.
TEST_P(WriterCases, WritesMarkup) {
    HtmlWriter w;
    GetParam().build(w);
    EXPECT_EQ(w.html(), GetParam().html);
}

// In the opened void element case, the text and the b element inside br are both dropped, yet each
// open() still needs its close(): the first close() ends b, the second ends br, and the x after
// them lands in p again. Calling voidElement() with an ordinary name such as div still writes an
// end tag, so the tag name decides the form, not the method called.
INSTANTIATE_TEST_SUITE_P(
    Cases, WriterCases,
    ::testing::Values(
        WriterCase{"nestedElements",
                   [](HtmlWriter& w) { w.open("div").open("strong").text("标题").close().close(); },
                   "<div><strong>标题</strong></div>"},
        WriterCase{"attributesInGivenOrder",
                   [](HtmlWriter& w) {
                       w.open("article", {{"class", "feishu-report daily-report"},
                                          {"data-copy-revision", "daily-copy-v2"}})
                           .close();
                   },
                   "<article class=\"feishu-report daily-report\" data-copy-revision=\"daily-copy-v2\"></article>"},
        WriterCase{"attributeValueEscaped",
                   [](HtmlWriter& w) { w.element("td", "x", {{"title", "a\"<b>&\xC2\xA0"}}); },
                   "<td title=\"a&quot;<b>&amp;&nbsp;\">x</td>"},
        WriterCase{"emptyElementHasEndTag", [](HtmlWriter& w) { w.element("td", ""); }, "<td></td>"},
        WriterCase{"lineBreakElement",
                   [](HtmlWriter& w) { w.open("th").text("整改完成状态").voidElement("br").text("（完成✔）").close(); },
                   "<th>整改完成状态<br>（完成✔）</th>"},
        WriterCase{"voidElementsByName",
                   [](HtmlWriter& w) {
                       // None of these calls leaves an element open, so no close() follows and the
                       // results are siblings. The empty alt is written with its empty quotes, not
                       // as a bare name.
                       w.voidElement("col", {{"class", "col-vin"}});
                       w.voidElement("img", {{"src", "data:image/png;base64,AA=="}, {"alt", ""}});
                       w.voidElement("hr").voidElement("wbr").voidElement("input");
                   },
                   "<col class=\"col-vin\"><img src=\"data:image/png;base64,AA==\" alt=\"\"><hr><wbr><input>"},
        WriterCase{"openedVoidElementHasNoEndTagNorContent",
                   [](HtmlWriter& w) { w.open("p").open("br").text("lost").open("b").close().close().text("x").close(); },
                   "<p><br>x</p>"},
        WriterCase{"elementOfVoidNameDropsText", [](HtmlWriter& w) { w.element("img", "x"); }, "<img>"},
        WriterCase{"voidCallOnOrdinaryElementWritesEmptyElement",
                   [](HtmlWriter& w) { w.voidElement("div", {{"class", "blank-content-block"}}); },
                   "<div class=\"blank-content-block\"></div>"},
        WriterCase{"rawIsNotEscaped", [](HtmlWriter& w) { w.open("div").raw("<b>&amp;</b>").close(); },
                   "<div><b>&amp;</b></div>"},
        WriterCase{"hostileTextInCell",
                   [](HtmlWriter& w) { w.element("td", "<script>x&\"y\"</script>\r\n\xC2\xA0"); },
                   "<td>&lt;script&gt;x&amp;\"y\"&lt;/script&gt;\r\n&nbsp;</td>"}),
    [](const auto& info) { return std::string(info.param.name); });

// The first close() balances the open(), so the second one finds nothing left to close and must
// throw.
TEST(HtmlWriter, CloseWithoutOpenElementIsAProgrammingError) {
    HtmlWriter w;
    w.open("div").close();
    EXPECT_THROW(w.close(), std::logic_error);
}

// The result is read only once, because take() moves the string out and the writer's content
// should not be relied on afterwards.
TEST(HtmlWriter, TakeHandsOverTheMarkup) {
    HtmlWriter w;
    w.element("span", "a&b", {{"class", "report-index"}});
    EXPECT_EQ(w.take(), "<span class=\"report-index\">a&amp;b</span>");
}

}  // namespace
}  // namespace corvana
