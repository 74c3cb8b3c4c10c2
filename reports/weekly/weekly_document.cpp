/*
 * Builds the weekly report as one HTML string, and the short list of cards that sums it up. The
 * report's html() writes the running text itself and has two small table builders produce their
 * markup in writers of their own, which is then pasted into the main writer. The report kind
 * selects one of two layouts that differ in sections, table columns and charts. Rates come ready
 * made with the report and are only formatted here, so they must be filled in before either entry
 * point is called.
 */
#include "reports/weekly/weekly_document.h"

#include "output/html_writer.h"
#include "output/report_document.h"
#include "output/number_format.h"

namespace corvana {

namespace {

// Column titles of the summary table and of the two kinds of detail table.
const std::vector<std::string_view> SUMMARY_TABLE_HEADERS = {
    "分类", "外呼量", "外呼接通量", "外呼接通率", "5分量", "4分量", "3分量", "2分量", "1分量",
    "问题反馈用户量（转咨询工单）", "问题反馈率", "投诉量（转投诉工单）", "投诉率", "4-5分占比", "1-3分占比",
};

// Twelve titles, in the order in which DetailTable::html() writes the cells of a row.
const std::vector<std::string_view> DELIVERY_DETAIL_TABLE_HEADERS = {
    "交付中心", "门店编码", "大区", "小区", "订单编号", "VIN", "用户打分", "用户反馈明细",
    "不满意原因分类", "工单号", "回访日期", "问题标签",
};

// Eleven titles: the category has another name than in the delivery table and the tag column is
// absent.
const std::vector<std::string_view> AFTER_SALES_DETAIL_TABLE_HEADERS = {
    "服务中心", "门店编码", "大区", "小区", "订单编号", "VIN", "用户打分", "用户反馈明细",
    "用户问题分类", "工单号", "回访日期",
};

// Shared by both kinds of table. The after-sales table takes the first eleven, so the tag class
// has to stay last.
const std::vector<std::string_view> DETAIL_COLUMN_CLASSES = {
    "col-center", "col-code", "col-region", "col-district", "col-order", "col-vin",
    "col-score", "col-feedback", "col-category", "col-ticket", "col-date", "col-tag",
};

// Overloaded for double and long long only; an int argument would be ambiguous between the two and
// not compile.
std::string num(double v) { return formatNumber(v); }
std::string num(long long v) { return std::to_string(v); }
std::string pct(double v) { return formatNumber(v) + "%"; }

// A row of the ten figures; empty cells when there are none.
void summaryRow(HtmlWriter& w, std::string_view heading, const WeeklyFigures* v) {
    w.open("tr");
    w.element("td", heading);
    if (!v) {
        // With the heading these fill the 15 columns of SUMMARY_TABLE_HEADERS.
        for (int i = 0; i < 14; ++i) w.element("td", "");
    } else {
        // Must follow the order of SUMMARY_TABLE_HEADERS after its first title. scoreCounts is
        // indexed by the score itself, so the cells run from index 5 down to 1.
        const std::string cells[14] = {
            num(v->outbound), num(v->connected), pct(v->connectionRate),
            num(v->scoreCounts[5]), num(v->scoreCounts[4]), num(v->scoreCounts[3]), num(v->scoreCounts[2]),
            num(v->scoreCounts[1]),
            num(v->feedbackCount), pct(v->feedbackRate), num(v->complaintCount), pct(v->complaintRate),
            pct(v->positiveRate), pct(v->lowRate),
        };
        for (const auto& c : cells) w.element("td", c);
    }
    w.close();
}

void reportLine(HtmlWriter& w, std::string_view index, std::string_view text) {
    w.open("div", {{"class", "report-line"}});
    w.element("span", index, {{"class", "report-index"}});
    w.element("span", text);
    w.close();
}

void sectionTitle(HtmlWriter& w, std::string_view text) {
    w.open("div", {{"class", "report-section-title"}});
    w.element("strong", text);
    w.close();
}

void tableBlock(HtmlWriter& w, const std::string& tableHtml) {
    w.open("div", {{"class", "table-scroll"}});
    // Already finished markup from another writer; escaping it again would show the tags as text.
    w.raw(tableHtml);
    w.close();
}

void image(HtmlWriter& w, std::string_view src, std::string_view alt) {
    // Without this an empty chart would leave an img element with no source.
    if (src.empty()) return;
    w.voidElement("img", {{"src", src}, {"alt", alt}});
}

// The summary table: the week's figures and, for the after-sales report, the
// cumulative ones (empty cells for the delivery report).
struct WeeklySummaryTable {
    // Held by reference, so the report must outlive this object. The callers build it and call
    // html() in one statement.
    const WeeklyReport& report;
    std::string html() const;
};

// The complaints or the feedback rows of the week.
struct DetailTable {
    // Also only a reference; the rows stay with the report.
    const std::vector<DetailRow>& rows;
    // Changes only the category title, and only in the delivery table.
    bool feedback = false;
    // Selects the eleven-column layout without the tag.
    bool afterSales = false;
    std::string html() const;
};

std::string WeeklySummaryTable::html() const {
    HtmlWriter w;
    w.open("table", {{"class", "summary-table"}});
    w.open("thead").open("tr");
    for (auto h : SUMMARY_TABLE_HEADERS) w.element("th", h);
    // Closes the innermost element first: the row, then the head.
    w.close().close();
    w.open("tbody");
    summaryRow(w, "当周新增", &report.week);
    // The optional decides here, not the report kind: without cumulative figures the null pointer
    // makes summaryRow write empty cells.
    summaryRow(w, "累计", report.cumulative ? &*report.cumulative : nullptr);
    w.close().close();
    return w.take();
}

std::string DetailTable::html() const {
    // This count, the title list and the cells written per row must agree, or the columns shift
    // against their headings.
    const std::size_t columns = afterSales ? 11 : 12;
    HtmlWriter w;
    w.open("table", {{"class", afterSales ? "detail-table after-sales-detail-table" : "detail-table"}});
    w.open("colgroup");
    for (std::size_t i = 0; i < columns; ++i) w.voidElement("col", {{"class", DETAIL_COLUMN_CLASSES[i]}});
    w.close();
    w.open("thead").open("tr");
    const auto& titles = afterSales ? AFTER_SALES_DETAIL_TABLE_HEADERS : DELIVERY_DETAIL_TABLE_HEADERS;
    // Complaints in a delivery report keep "不满意原因分类", while its feedback table shows "用户问题分类". The
    // after-sales titles hold the latter already, so nothing is replaced there.
    for (auto t : titles) w.element("th", feedback && t == "不满意原因分类" ? "用户问题分类" : t);
    w.close().close();
    w.open("tbody");
    // One cell across the whole width stands in for the rows, and the loop below then adds
    // nothing.
    if (rows.empty()) {
        const std::string span = std::to_string(columns);
        w.open("tr");
        w.element("td", "本周期无记录", {{"class", "empty-cell"}, {"colspan", span}});
        w.close();
    }
    for (const DetailRow& r : rows) {
        w.open("tr");
        w.element("td", r.center);
        w.element("td", r.storeCode);
        w.element("td", r.region);
        w.element("td", r.district);
        w.element("td", r.orderNo);
        w.element("td", r.vin);
        w.element("td", r.score);
        // Customer text goes through element(), which escapes it, so "<b>" typed by a customer
        // appears as text.
        w.element("td", r.feedback, {{"class", "long"}});
        w.open("td");
        w.element("span", r.category, {{"class", "category-pill"}});
        w.close();
        w.element("td", r.ticketNo);
        w.element("td", r.visitDate);
        if (!afterSales) w.element("td", r.tag);
        w.close();
    }
    w.close().close();
    return w.take();
}

}  // namespace

// Writes title and call figures for both kinds, then branches. Delivery continues with scores,
// complaints, classified feedback and the new model's calls; after-sales puts both detail tables
// under the classification and has no third section. Each open() needs its close() in the same
// branch, because the last close() is meant for the article.
std::string WeeklyReportDocument::html() const {
    const WeeklyReport& r = report;
    HtmlWriter w;
    w.open("article", {{"class", REPORT_ELEMENT_CLASS}});
    w.open("div", {{"class", "report-title"}});
    w.element("strong", r.title);
    w.close();
    sectionTitle(w, "一、回访统计概览");
    reportLine(w, "1.", "外呼量：" + num(r.week.outbound) + "个　接通量：" + num(r.week.connected) +
                            "个　接通率：" + pct(r.week.connectionRate));
    if (r.kind == WeeklyKind::delivery) {
        reportLine(w, "2.", "4-5分：" + num(r.positiveCount) + "个，占比" + pct(r.week.positiveRate) +
                                "　1-3分：" + num(r.lowCount) + "个，占比" + pct(r.week.lowRate));
        tableBlock(w, WeeklySummaryTable{r}.html());
        reportLine(w, "3.", "投诉" + num(r.week.complaintCount) + "个");
        tableBlock(w, DetailTable{r.complaints, false, false}.html());
        sectionTitle(w, "二、问题反馈分类");
        // The feedback count serves as both the number of users and the number of problems.
        reportLine(w, "1.", "当周共计" + num(r.week.feedbackCount) + "个用户反馈" + num(r.week.feedbackCount) +
                                "个问题，用户反馈问题大类如下：");
        image(w, barChart, "用户反馈交付问题分类横向条形图");
        reportLine(w, "2.", "问题反馈明细：");
        tableBlock(w, DetailTable{r.feedbackRows, true, false}.html());
        sectionTitle(w, "三、新车型回访执行");
        w.open("div", {{"class", "report-paragraph"}});
        w.text("汐衡" + r.model + "，已到回访时间的客户数量为" + num(r.dueCustomers) + "个，已完成" +
               num(r.calledCustomers) + "个外呼，呼出率" + pct(r.callRate) + "；");
        w.voidElement("br");
        // When the report has no average, formatAverageScore gives no text and the sentence reads
        // "平均分是分". An average of 4.25 is shown as 4.3.
        w.text("已成功回访样本" + num(r.successfulCustomers) + "个，成功率" + pct(r.successRate) +
               "，对于整体服务评价的平均分是" + formatAverageScore(r) + "分，其中" + pct(r.satisfactionRate) +
               "的客户表示满意");
        w.close();
        // Drawn in this branch only; an after-sales report ignores pieChart even when it is set.
        image(w, pieChart, r.model + "整体服务评分分布饼图");
    } else {
        // A given issue count wins. Otherwise the two kinds of ticket are added: 2 complaints and
        // 1 feedback give 3.
        const long long issues = r.issueCount.value_or(r.week.complaintCount + r.week.feedbackCount);
        reportLine(w, "2.", "问题反馈" + num(r.week.feedbackCount) + "个，反馈率" + pct(r.week.feedbackRate) +
                                "；投诉" + num(r.week.complaintCount) + "个，投诉率" + pct(r.week.complaintRate));
        tableBlock(w, WeeklySummaryTable{r}.html());
        sectionTitle(w, "二、问题反馈分类");
        reportLine(w, "1.", "当周共计" + num(issues) + "个用户反馈" + num(issues) + "个问题，用户反馈问题大类如下：");
        image(w, barChart, "用户反馈售后问题分类横向条形图");
        reportLine(w, "2.", "投诉工单" + num(r.week.complaintCount) + "个");
        tableBlock(w, DetailTable{r.complaints, false, true}.html());
        reportLine(w, "3.", "咨询问题反馈明细：");
        tableBlock(w, DetailTable{r.feedbackRows, true, true}.html());
    }
    w.close();
    return w.take();
}

// The order of the cards is fixed and only the third depends on the report kind. Unlike the
// document, the figures are grouped by thousands, so 12345 becomes "12,345".
WeeklyDashboard WeeklyDashboard::of(const WeeklyReport& r) {
    WeeklyDashboard d;
    d.cards.push_back({"外呼量", groupThousands(r.week.outbound), "本周期累计", false});
    d.cards.push_back({"接通量", groupThousands(r.week.connected), "接通率 " + pct(r.week.connectionRate), false});
    if (r.kind == WeeklyKind::delivery) {
        d.cards.push_back({"4-5分", groupThousands(static_cast<double>(r.positiveCount)),
                           "占接通量 " + pct(r.week.positiveRate), false});
    } else {
        d.cards.push_back({"问题反馈", groupThousands(static_cast<double>(r.week.feedbackCount)),
                           "反馈率 " + pct(r.week.feedbackRate), false});
    }
    // A single complaint is enough to raise the alert, whatever the rate says.
    d.cards.push_back({"投诉量", groupThousands(static_cast<double>(r.week.complaintCount)),
                       "投诉率 " + pct(r.week.complaintRate), r.week.complaintCount != 0});
    return d;
}

}  // namespace corvana
