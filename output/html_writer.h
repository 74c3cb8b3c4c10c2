#pragma once
// A small HTML writer that serialises exactly as a browser does
// (element.outerHTML): text escapes & < > and U+00A0 (as &nbsp;); attribute
// values escape & " and U+00A0; void elements have no closing tag or slash.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace corvana {

class HtmlWriter {
public:
    using Attributes = std::vector<std::pair<std::string_view, std::string_view>>;

    // Opens an element; attributes are written in the order given.
    HtmlWriter& open(std::string_view tag, const Attributes& attributes = {});
    HtmlWriter& close();  // closes the innermost open element
    HtmlWriter& text(std::string_view text);
    HtmlWriter& raw(std::string_view html);  // already serialised markup
    // A void element (br, col, img): no content, no end tag.
    HtmlWriter& voidElement(std::string_view tag, const Attributes& attributes = {});
    // open + text + close
    HtmlWriter& element(std::string_view tag, std::string_view text, const Attributes& attributes = {});
    HtmlWriter& element(std::string_view tag, const Attributes& attributes, std::string_view text) {
        return element(tag, text, attributes);
    }

    const std::string& html() const { return out_; }
    std::string take() { return std::move(out_); }

private:
    std::string out_;
    std::vector<std::string> stack_;
};

}  // namespace corvana
