#include "output/html_writer.h"

#include <algorithm>
#include <array>
#include <stdexcept>

namespace corvana {
namespace {

// Elements that a browser serialises with a start tag only: no end tag, no
// content, no closing slash.
constexpr std::array<std::string_view, 18> VOID_ELEMENTS = {
    "area", "base", "basefont", "bgsound", "br",    "col",    "embed", "frame", "hr",
    "img",  "input", "keygen",  "link",    "meta", "param", "source", "track", "wbr"};

bool isVoidElement(std::string_view tag) {
    return std::find(VOID_ELEMENTS.begin(), VOID_ELEMENTS.end(), tag) != VOID_ELEMENTS.end();
}

// U+00A0 is the only non-ASCII character either escape touches; in UTF-8 it
// is always the pair C2 A0. The text between the bytes that may need an
// escape is appended in runs: a chart's picture is hundreds of thousands of
// characters of base64 with none of them.
template <bool attributeMode>
constexpr bool mayNeedEscape(char c) {
    return c == '&' || c == '\xC2' || (attributeMode ? c == '"' : (c == '<' || c == '>'));
}

template <bool attributeMode>
void appendEscaped(std::string& out, std::string_view s) {
    std::size_t run = 0;  // where the text not yet appended begins
    for (std::size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        if (!mayNeedEscape<attributeMode>(c)) continue;
        std::string_view escaped;
        if (c == '&') escaped = "&amp;";
        else if (c == '"') escaped = "&quot;";
        else if (c == '<') escaped = "&lt;";
        else if (c == '>') escaped = "&gt;";
        else if (i + 1 < s.size() && s[i + 1] == '\xA0') escaped = "&nbsp;";
        else continue;  // a C2 that starts another character
        out.append(s, run, i - run);
        out += escaped;
        if (c == '\xC2') ++i;  // its A0 is part of the escape
        run = i + 1;
    }
    out.append(s, run, std::string_view::npos);
}

}  // namespace

HtmlWriter& HtmlWriter::open(std::string_view tag, const Attributes& attributes) {
    // The content of a void element is never serialised, so nothing opened
    // inside one is written either; the stack still records it so that the
    // matching close() calls balance.
    const bool hidden = !stack_.empty() && stack_.back().empty();
    if (!hidden) {
        out_ += '<';
        out_ += tag;
        for (const auto& [name, value] : attributes) {
            out_ += ' ';
            out_ += name;
            out_ += "=\"";
            appendEscaped<true>(out_, value);
            out_ += '"';
        }
        out_ += '>';
    }
    // An empty entry marks a void element (or anything inside one): close()
    // writes no end tag for it.
    stack_.emplace_back(hidden || isVoidElement(tag) ? std::string() : std::string(tag));
    return *this;
}

HtmlWriter& HtmlWriter::close() {
    if (stack_.empty()) throw std::logic_error("HtmlWriter::close without an open element");
    if (!stack_.back().empty()) {
        out_ += "</";
        out_ += stack_.back();
        out_ += '>';
    }
    stack_.pop_back();
    return *this;
}

HtmlWriter& HtmlWriter::text(std::string_view text) {
    if (stack_.empty() || !stack_.back().empty()) appendEscaped<false>(out_, text);
    return *this;
}

HtmlWriter& HtmlWriter::raw(std::string_view html) {
    if (stack_.empty() || !stack_.back().empty()) out_ += html;
    return *this;
}

HtmlWriter& HtmlWriter::voidElement(std::string_view tag, const Attributes& attributes) {
    // A name that is not a void element gets its end tag, as a browser
    // writes an empty element of that name.
    open(tag, attributes);
    return close();
}

HtmlWriter& HtmlWriter::element(std::string_view tag, std::string_view text, const Attributes& attributes) {
    open(tag, attributes);
    this->text(text);
    return close();
}

}  // namespace corvana
