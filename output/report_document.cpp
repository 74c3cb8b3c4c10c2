#include "output/report_document.h"

#include "intake/text.h"

namespace corvana {

namespace {

// The exported document carries this stylesheet instead of the screen's: the
// report keeps its look wherever the file is opened or the clipboard pasted.
// One line break, then one rule line after another, each indented by two
// spaces and ended by a line break.
constexpr std::string_view REPORT_STYLESHEET =
    "\n"
    "  .feishu-report{font-family:Arial,\"Microsoft YaHei\",sans-serif;color:#111827;line-height:1.55;max-width:1180px;background:#fff}\n"
    "  .report-title{font-size:22px;margin:0 0 20px;font-weight:700}\n"
    "  .report-section-title{font-size:18px;margin:24px 0 10px;font-weight:700}\n"
    "  .report-line{display:flex;align-items:flex-start;gap:7px;margin:7px 0;font-size:14px}\n"
    "  .report-index{color:#2563eb;flex:0 0 auto}\n"
    "  .report-paragraph{margin:7px 0;font-size:14px;line-height:1.75}\n"
    "  .feishu-report table{border-collapse:collapse;width:100%;table-layout:fixed;margin:12px 0 18px;font-size:11px}\n"
    "  .feishu-report th{background:#f5a623;color:#fff;font-weight:700;padding:6px 4px;border:1px solid #d88919;text-align:center;white-space:normal;line-height:1.25}\n"
    "  .feishu-report td{padding:6px 4px;border:1px solid #cfd5dd;vertical-align:top;text-align:center;word-break:break-word}\n"
    "  .feishu-report td.long{text-align:left;white-space:pre-wrap}\n"
    "  .feishu-report img{display:block;max-width:560px;width:100%;height:auto;margin:12px 0 22px}\n"
    "  .detail-table .col-center{width:7%}.detail-table .col-code{width:5%}\n"
    "  .detail-table .col-region,.detail-table .col-district{width:4.5%}.detail-table .col-order,.detail-table .col-vin{width:10%}\n"
    "  .detail-table .col-score{width:4%}.detail-table .col-feedback{width:23%}.detail-table .col-category{width:8%}\n"
    "  .detail-table .col-ticket{width:10%}.detail-table .col-date,.detail-table .col-tag{width:7%}\n"
    "  .category-pill{display:inline-block;padding:2px 6px;border-radius:999px;background:#e8f3ff;color:#1d5fa7;font-weight:700;white-space:nowrap}\n"
    "  .daily-report{font-size:13px}.daily-report .report-section-title{color:#111827}.daily-report .section-number{color:#2563eb;margin-right:8px}\n"
    "  .daily-report .daily-subtitle{font-size:14px;font-weight:700;margin:18px 0 8px}.daily-report th{background:#e9eefb;color:#172033;border-color:#d3d9e5;padding:8px 5px}\n"
    "  .daily-report td{padding:8px 5px;border-color:#d9dee7}.daily-report .daily-highlight td{background:#fffec9}.daily-report .daily-soft td{background:#fbfdf1}\n"
    "  .daily-report .daily-summary td:nth-child(1),.daily-report .daily-summary td:nth-child(3){background:#edf1fb;font-weight:700}.daily-report .daily-summary td:nth-child(4){text-align:left;padding-left:18px}\n"
    "  .daily-report .blank-row td{height:38px}.daily-report .person-table{font-size:10px}.daily-report .daily-recording-table td{height:36px}\n";

}  // namespace

std::string buildReportDocument(std::string_view title, std::string_view elementHtml) {
    if (elementHtml.empty()) return {};
    static constexpr std::string_view HEAD = "<!doctype html><html><head><meta charset=\"utf-8\"><title>";
    static constexpr std::string_view AFTER_TITLE = "</title><style>";
    static constexpr std::string_view AFTER_STYLE = "</style></head><body>";
    static constexpr std::string_view TAIL = "</body></html>";
    std::string doc;
    doc.reserve(HEAD.size() + title.size() + AFTER_TITLE.size() + REPORT_STYLESHEET.size() +
                AFTER_STYLE.size() + elementHtml.size() + TAIL.size());
    // Report titles hold only digits, "/", "-" and Chinese text, which need no
    // escaping, so the title goes in as it is.
    doc += HEAD;
    doc += title;
    doc += AFTER_TITLE;
    doc += REPORT_STYLESHEET;
    doc += AFTER_STYLE;
    doc += elementHtml;
    doc += TAIL;
    return doc;
}

std::string reportFileName(std::string_view title) {
    std::string name;
    name.reserve(title.size());
    for (std::size_t i = 0; i < title.size();) {
        const std::size_t start = i;
        const char32_t c = nextCodePoint(title, i);
        if (c == U'/') {
            name += '-';
        } else if (c == U'\\' || c == U':' || c == U'*' || c == U'?' || c == U'"' || c == U'<' || c == U'>' ||
                   c == U'|' || c < 0x20 || (c >= 0x7F && c <= 0x9F) ||
                   (c == 0xFFFD && i - start == 1)) {
            // Characters that a file name cannot hold on Windows or Linux,
            // control characters, and bytes that are not UTF-8.
            name += '_';
        } else {
            name.append(title.substr(start, i - start));
        }
    }
    return name;
}

}  // namespace corvana
