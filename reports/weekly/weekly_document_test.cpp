/*
 * Checks the HTML of the weekly report and its dashboard cards against a hand-filled report.
 * deliveryReport() supplies the data, and the after-sales tests change its kind and a few fields
 * instead of building their own. Most checks look for exact pieces of markup, so a change of
 * wording, class name or cell order shows up here. The golden test compares whole documents with
 * stored files and can rewrite them when an environment variable is set.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "reports/weekly/weekly_document.h"
#include "test_support/read_file.h"

namespace corvana {
namespace {

// Counts matches that do not overlap, since the search resumes behind each hit. The needle must
// not be empty: the position would never advance and the loop would not end.
int count(const std::string& s, std::string_view needle) {
    int n = 0;
    for (auto p = s.find(needle); p != std::string::npos; p = s.find(needle, p + needle.size())) ++n;
    return n;
}

// A delivery report with one feedback row, no complaints and no cumulative figures. The rates are
// typed in, not calculated, but fit the counts: 23 of 40 connected calls is 57.5%, entered as 58,
// and 3 of 4 due customers called is 75%. Scores 3 and 1 are left unset and are expected to print
// as 0.
WeeklyReport deliveryReport() {
    WeeklyReport r;
    r.kind = WeeklyKind::delivery;
    r.title = "6/2-6/8回访简报";
    r.rangeLabel = "6/2-6/8";
    r.startDate = "2025-06-02";
    r.endDate = "2025-06-08";
    r.model = "RQ6";
    // Five digits, to tell the plain number in the document from the grouped one on the dashboard.
    r.week.outbound = 12345;
    r.week.connected = 40;
    r.week.connectionRate = 0;
    r.week.scoreCounts[5] = 20;
    r.week.scoreCounts[4] = 3;
    r.week.scoreCounts[2] = 1;
    r.positiveCount = 23;
    r.lowCount = 1;
    r.week.positiveRate = 58;
    r.week.lowRate = 3;
    r.week.feedbackCount = 1;
    r.week.feedbackRate = 3;
    r.week.complaintCount = 0;
    r.week.complaintRate = 0;
    DetailRow f;
    f.center = "北区中心";
    f.storeCode = "S01";
    f.orderNo = "123456789012";
    f.score = "5";
    // Holds tags, an ampersand and a line break, to show that markup is escaped and the break is
    // kept.
    f.feedback = "<b>座椅</b> & 异响\n第二行";
    f.category = "质量问题";
    f.ticketNo = "T1";
    f.visitDate = "2025-06-03 10:00";
    f.tag = "车辆功能/故障";
    r.feedbackRows.push_back(f);
    r.dueCustomers = 4;
    r.calledCustomers = 3;
    r.callRate = 75;
    r.successfulCustomers = 2;
    r.successRate = 50;
    r.modelScoreCounts[4] = 3;
    r.modelScoreCounts[5] = 1;  // (12 + 5) / 4 = 4.25
    r.averageScore = 4.25;
    r.satisfactionRate = 100;
    return r;
}

TEST(WeeklyDocument, DeliveryTextsAndOrder) {
    const WeeklyReport r = deliveryReport();
    const std::string html = WeeklyReportDocument{r, "data:image/png;base64,AAA", "data:image/png;base64,BBB"}.html();
    // rfind with position 0 can match only at the very start, so this is a prefix test.
    ASSERT_EQ(html.rfind("<article class=\"feishu-report\"><div class=\"report-title\"><strong>6/2-6/8回访简报</strong></div>", 0), 0u);
    const char* inOrder[] = {
        "<div class=\"report-section-title\"><strong>一、回访统计概览</strong></div>",
        "<div class=\"report-line\"><span class=\"report-index\">1.</span><span>外呼量：12345个　接通量：40个　接通率：0%</span></div>",
        "<span>4-5分：23个，占比58%　1-3分：1个，占比3%</span>",
        "<table class=\"summary-table\">",
        "<span>投诉0个</span>",
        "<th>不满意原因分类</th>",
        "<td class=\"empty-cell\" colspan=\"12\">本周期无记录</td>",
        "<strong>二、问题反馈分类</strong>",
        "<span>当周共计1个用户反馈1个问题，用户反馈问题大类如下：</span>",
        "<img src=\"data:image/png;base64,AAA\" alt=\"用户反馈交付问题分类横向条形图\">",
        "<span>问题反馈明细：</span>",
        "<th>用户问题分类</th>",
        "<td class=\"long\">&lt;b&gt;座椅&lt;/b&gt; &amp; 异响\n第二行</td>",
        "<td><span class=\"category-pill\">质量问题</span></td><td>T1</td><td>2025-06-03 10:00</td><td>车辆功能/故障</td></tr>",
        "<strong>三、新车型回访执行</strong>",
        "<div class=\"report-paragraph\">汐衡RQ6，已到回访时间的客户数量为4个，已完成3个外呼，呼出率75%；<br>"
        "已成功回访样本2个，成功率50%，对于整体服务评价的平均分是4.3分，其中100%的客户表示满意</div>",
        "<img src=\"data:image/png;base64,BBB\" alt=\"RQ6整体服务评分分布饼图\"></article>",
    };
    // Each search starts one character behind the start of the previous hit. That proves the order
    // of the pieces but lets text between them go unnoticed.
    std::size_t at = 0;
    for (const char* piece : inOrder) {
        const auto p = html.find(piece, at);
        ASSERT_NE(p, std::string::npos) << "missing or out of order: " << piece;
        at = p + 1;
    }
    // Two detail tables of 12 columns each; the summary table has no col elements.
    EXPECT_EQ(count(html, "<col class="), 24);
    // The summary, the complaints and the feedback.
    EXPECT_EQ(count(html, "<table"), 3);
}

// The summary table of a report's document.
std::string summaryTable(const WeeklyReport& r) {
    const std::string html = WeeklyReportDocument{r, "", ""}.html();
    const auto start = html.find("<table class=\"summary-table\">");
    if (start == std::string::npos) return {};
    // The 8 is the length of "</table>", so the closing tag is part of the result.
    return html.substr(start, html.find("</table>", start) + 8 - start);
}

TEST(WeeklyDocument, SummaryRowsByKind) {
    WeeklyReport r = deliveryReport();
    const std::string delivery = summaryTable(r);
    std::string emptyCells;
    // Must match the number of cells summaryRow writes after the heading.
    for (int i = 0; i < 14; ++i) emptyCells += "<td></td>";
    EXPECT_NE(delivery.find("<tr><td>累计</td>" + emptyCells + "</tr>"), std::string::npos);
    // The scores run from 5 down to 1: 20, 3, 0, 1, 0.
    EXPECT_NE(delivery.find("<tr><td>当周新增</td><td>12345</td><td>40</td><td>0%</td><td>20</td><td>3</td><td>0</td>"
                            "<td>1</td><td>0</td><td>1</td><td>3%</td><td>0</td><td>0%</td><td>58%</td><td>3%</td></tr>"),
              std::string::npos);
    EXPECT_EQ(count(delivery, "<th>"), 15);

    r.kind = WeeklyKind::afterSales;
    WeeklyFigures c;
    // A fraction, to show that the outbound figure is neither rounded nor cut to a whole number.
    c.outbound = 10.5;
    c.connected = 7;
    c.connectionRate = 67;
    c.scoreCounts[1] = 2;
    c.feedbackCount = 1;
    c.feedbackRate = 14;
    c.complaintCount = 2;
    c.complaintRate = 29;
    c.positiveRate = 0;
    c.lowRate = 29;
    // Setting the optional is what fills the second row; the change of kind alone would leave it
    // empty.
    r.cumulative = c;
    const std::string afterSales = summaryTable(r);
    EXPECT_NE(afterSales.find("<tr><td>累计</td><td>10.5</td><td>7</td><td>67%</td><td>0</td><td>0</td><td>0</td>"
                              "<td>0</td><td>2</td><td>1</td><td>14%</td><td>2</td><td>29%</td><td>0%</td><td>29%</td></tr>"),
              std::string::npos);
}

TEST(WeeklyDocument, AfterSalesLayout) {
    WeeklyReport r = deliveryReport();
    r.kind = WeeklyKind::afterSales;
    r.title = "2025-6/2-2025-6/8回访简报";
    r.model = "";
    // The complaint rate stays at the 0 of the fixture, so the text expected below pairs 2
    // complaints with 0%. The document prints the rate it is given.
    r.week.complaintCount = 2;
    // Equal to the 2 complaints plus 1 feedback that would be used if this were unset.
    r.issueCount = 3;
    r.cumulative = WeeklyFigures{};
    const std::string html = WeeklyReportDocument{r, "", "data:image/png;base64,BBB"}.html();
    EXPECT_EQ(html.find("<img"), std::string::npos);  // empty bar chart, and never a pie chart
    EXPECT_EQ(html.find("三、"), std::string::npos);
    EXPECT_NE(html.find("<span>问题反馈1个，反馈率3%；投诉2个，投诉率0%</span>"), std::string::npos);
    EXPECT_NE(html.find("<span>当周共计3个用户反馈3个问题，用户反馈问题大类如下：</span>"), std::string::npos);
    EXPECT_NE(html.find("<span class=\"report-index\">2.</span><span>投诉工单2个</span>"), std::string::npos);
    EXPECT_NE(html.find("<span class=\"report-index\">3.</span><span>咨询问题反馈明细：</span>"), std::string::npos);
    EXPECT_NE(html.find("<table class=\"detail-table after-sales-detail-table\">"), std::string::npos);
    // There are 2 complaints by count but no complaint rows, so the table shows its placeholder.
    // The rows alone decide that.
    EXPECT_NE(html.find("<td class=\"empty-cell\" colspan=\"11\">本周期无记录</td>"), std::string::npos);
    EXPECT_EQ(html.find("不满意原因分类"), std::string::npos);
    // The tag is the twelfth column, which this layout leaves out, although the feedback row
    // carries a tag.
    EXPECT_EQ(html.find("col-tag"), std::string::npos);
    // Two detail tables of 11 columns each.
    EXPECT_EQ(count(html, "<col class="), 22);
}

TEST(WeeklyDocument, AverageScoreAbsentLeavesNothing) {
    WeeklyReport r = deliveryReport();
    r.modelScoreCounts = ScoreCounts{};
    // With no average, nothing stands between "平均分是" and "分", while the satisfaction rate is still
    // printed as 0%.
    r.averageScore.reset();
    r.satisfactionRate = 0;
    const std::string html = WeeklyReportDocument{r, "", ""}.html();
    EXPECT_NE(html.find("平均分是分，其中0%的客户表示满意"), std::string::npos);
}

TEST(WeeklyDocument, GoldenDocuments) {
    // A hand-checked document per kind; regenerate only after reading the diff.
    WeeklyReport delivery = deliveryReport();
    // Keeps the delivery feedback row, so the stored after-sales document also covers a filled row
    // without its tag.
    WeeklyReport afterSales = deliveryReport();
    afterSales.kind = WeeklyKind::afterSales;
    afterSales.title = "2025-6/2-2025-6/8回访简报";
    afterSales.model = "";
    afterSales.issueCount = 1;
    afterSales.cumulative = WeeklyFigures{};
    const std::pair<const char*, std::string> cases[] = {
        {"delivery.html", WeeklyReportDocument{delivery, "data:image/png;base64,AAA", "data:image/png;base64,BBB"}.html()},
        {"after_sales.html", WeeklyReportDocument{afterSales, "data:image/png;base64,AAA", ""}.html()},
    };
    for (const auto& [name, html] : cases) {
        const std::string path = std::string(CORVANA_SOURCE_DIR) + "/testdata/weekly/golden_" + name;
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before it is read back below. Binary mode keeps line ends as they are. With the variable
        // set the comparison normally passes, because it reads what was just written.
        if (std::getenv("CORVANA_UPDATE_GOLDEN")) std::ofstream(path, std::ios::binary) << html;
        EXPECT_EQ(html, test_support::readFile(path)) << name;
    }
}

TEST(WeeklyDashboard, CardsAndAlert) {
    WeeklyReport r = deliveryReport();
    // The cards hold strings of their own, so d does not follow later changes to r and has to be
    // built again below.
    WeeklyDashboard d = WeeklyDashboard::of(r);
    ASSERT_EQ(d.cards.size(), 4u);
    EXPECT_EQ(d.cards[0].figure, "12,345");
    EXPECT_EQ(d.cards[0].note, "本周期累计");
    EXPECT_EQ(d.cards[1].note, "接通率 0%");
    EXPECT_EQ(d.cards[2].label, "4-5分");
    EXPECT_EQ(d.cards[2].note, "占接通量 58%");
    // The fixture has no complaints.
    EXPECT_FALSE(d.cards[3].alert);
    r.kind = WeeklyKind::afterSales;
    // Seven digits need two separators, and any count other than zero turns the alert on.
    r.week.complaintCount = 1234567;
    d = WeeklyDashboard::of(r);
    EXPECT_EQ(d.cards[2].label, "问题反馈");
    EXPECT_EQ(d.cards[2].note, "反馈率 3%");
    EXPECT_EQ(d.cards[3].figure, "1,234,567");
    EXPECT_TRUE(d.cards[3].alert);
}

}  // namespace
}  // namespace corvana
