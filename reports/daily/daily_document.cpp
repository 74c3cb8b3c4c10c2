/*
 * Renders a daily report as one HTML article. renderDailyReport computes the totals once and then
 * passes a single HtmlWriter through the section helpers from top to bottom, so the order of the
 * calls is the order of the page. The table helpers close whatever they open, leaving the writer
 * inside the article for the next one. Section 1 is filled from the line reports, the attendance
 * and the totals, while the tables of the later sections hold fixed labels and empty cells.
 */
#include "reports/daily/daily_document.h"

#include <array>
#include <string_view>
#include <unordered_map>

#include "intake/text.h"
#include "output/html_writer.h"
#include "output/report_document.h"
#include "reports/report_titles.h"

namespace corvana {
namespace {

// The columns of the per-person table, in order.
constexpr std::array<std::string_view, 13> PERSON_TABLE_HEADERS = {
    "姓名",       "交付外呼量",     "交付接通量",     "售后外呼量", "售后接通量",
    "随手评外呼量", "随手评接通量",   "LFP外呼量",      "LFP接通量",  "故障维修外呼量",
    "故障维修接通量", "总外呼量",     "总接通量"};

using Attrs = HtmlWriter::Attributes;

// Marks the total rows, and in recordingCountTable also the row of monthly labels; SOFT marks the
// per-head row.
const Attrs HIGHLIGHT = {{"class", "daily-highlight"}};
const Attrs SOFT = {{"class", "daily-soft"}};

std::string number(long long n) { return std::to_string(n); }

// The count must make up the rest of the row: with the label cells before it, it has to equal the
// number of header cells.
void emptyCells(HtmlWriter& w, int count) {
    for (int i = 0; i < count; ++i) w.element("td", "");
}

void headerCells(HtmlWriter& w, std::initializer_list<std::string_view> texts) {
    for (auto t : texts) w.element("th", t);
}

// A header group holding one row of header cells.
void headerRow(HtmlWriter& w, std::initializer_list<std::string_view> texts) {
    w.open("thead").open("tr");
    headerCells(w, texts);
    w.close().close();
}

// outbound, connected, and the rate followed by "%".
void figureCells(HtmlWriter& w, const CallStats& s) {
    w.element("td", number(s.outbound));
    w.element("td", number(s.connected));
    w.element("td", number(s.connectionRate) + "%");
}

void figureRow(HtmlWriter& w, std::string_view label, const CallStats& s, const Attrs& attrs = {}) {
    w.open("tr", attrs).element("td", label);
    figureCells(w, s);
    w.close();
}

// The number is printed as given and not counted, so moving a section means renumbering the calls
// in renderDailyReport.
void sectionHeading(HtmlWriter& w, std::string_view sectionNumber, std::string_view title) {
    w.open("div", {{"class", "report-section-title"}}).open("strong");
    w.element("span", sectionNumber, {{"class", "section-number"}});
    w.text(title);
    w.close().close();
}

void subtitle(HtmlWriter& w, std::string_view text) { w.element("div", text, {{"class", "daily-subtitle"}}); }

// Rows of one line's figures per business line, then the total and the
// per-head average; shared by the day table and the month-to-date table.
void lineRows(HtmlWriter& w, const std::array<DailyLineReport, 5>& lines, bool mtd, const CallStats& total,
              const CallStats& average) {
    // Labels are taken by index, so lines[i] must be the report built for DAILY_LINES()[i];
    // another order would put figures under the wrong label without any error.
    const auto& defs = DAILY_LINES();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        figureRow(w, defs[i].label, mtd ? lines[i].mtd : lines[i].daily);
    }
    // The total and the average come from the caller and must belong to the window that mtd
    // selects, as nothing here checks that they match.
    figureRow(w, "合计", total, HIGHLIGHT);
    figureRow(w, "人均", average, SOFT);
}

void dayTable(HtmlWriter& w, const Attendance& attendance, const std::array<DailyLineReport, 5>& lines,
              const DailyTotals& totals) {
    w.open("table").open("tbody");
    // This row has four cells, two labels and two values, to fill the same four columns as the
    // figures below it. It stands above the column headings, which is why those are an ordinary
    // body row here and not a thead.
    w.open("tr", {{"class", "daily-summary"}});
    w.element("td", "当日在班人数：");
    w.element("td", number(attendance.count));
    w.element("td", "当班人名：");
    w.element("td", join(attendance.names, "、"));
    w.close();
    w.open("tr");
    headerCells(w, {"外呼类型", "外呼量", "外呼接通量", "接通率"});
    w.close();
    lineRows(w, lines, false, totals.dayTotal, totals.dayAverage);
    w.close().close();
}

// One person's counts on one line. There is no rate, as the person table shows counts only; the
// zero defaults serve for a name that a line lacks.
struct Pair {
    long long outbound = 0;
    long long connected = 0;
};

// One row per staff member (the delivery report's people, in order), with
// each line's figures looked up by name; the lines' own totals close it.
void personTable(HtmlWriter& w, const std::array<DailyLineReport, 5>& lines, const DailyTotals& totals) {
    w.open("div", {{"class", "table-scroll"}}).open("table", {{"class", "person-table"}});
    w.open("thead").open("tr");
    for (auto h : PERSON_TABLE_HEADERS) w.element("th", h);
    w.close().close();
    w.open("tbody");

    // Name → figures of every line after the first; the first entry of a
    // name counts, a name missing from a line counts 0 and 0 there.
    std::array<std::unordered_map<std::string_view, Pair>, 5> byName;
    // Starts at 1 because the first line supplies the rows themselves, so byName[0] stays empty.
    // The keys are views of the names inside lines, which must stay alive and unchanged while the
    // maps are in use.
    for (std::size_t i = 1; i < lines.size(); ++i) {
        for (const auto& p : lines[i].people) byName[i].try_emplace(p.name, Pair{p.outbound, p.connected});
    }
    const auto& people = lines[0].people;
    for (const auto& person : people) {
        w.open("tr").element("td", person.name);
        Pair sum;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            // Holds for the first line, whose figures are the row's own; for the other lines it is
            // replaced by the lookup.
            Pair figures{person.outbound, person.connected};
            if (i > 0) {
                const auto it = byName[i].find(person.name);
                figures = it == byName[i].end() ? Pair{} : it->second;
            }
            w.element("td", number(figures.outbound));
            w.element("td", number(figures.connected));
            // With 2 and 1 on the first line, 3 and 2 on the second and no entry elsewhere, the
            // row ends in 5 and 3.
            sum.outbound += figures.outbound;
            sum.connected += figures.connected;
        }
        w.element("td", number(sum.outbound));
        w.element("td", number(sum.connected));
        w.close();
    }
    // Without people the body still gets one row: a blank name and twelve zeros, two for each of
    // the five lines and two for the sum.
    if (people.empty()) {
        w.open("tr").element("td", "");
        for (int i = 0; i < 12; ++i) w.element("td", "0");
        w.close();
    }
    // Taken from the lines' daily figures and not added up from the rows above. Calls by agents
    // who have no row are included, so this row can exceed the sum of its column.
    w.open("tr", HIGHLIGHT).element("td", "总计");
    for (const DailyLineReport& line : lines) {
        w.element("td", number(line.daily.outbound));
        w.element("td", number(line.daily.connected));
    }
    w.element("td", number(totals.dayTotal.outbound));
    w.element("td", number(totals.dayTotal.connected));
    w.close();
    w.close().close().close();
}

void mtdTable(HtmlWriter& w, const std::array<DailyLineReport, 5>& lines, const DailyTotals& totals) {
    w.open("table");
    headerRow(w, {"外呼类型", "外呼量", "外呼接通量", "接通率"});
    w.open("tbody");
    // The flag and the two totals must change together: true goes with the month-to-date pair, as
    // false goes with the day's pair in dayTable.
    lineRows(w, lines, true, totals.mtdTotal, totals.mtdAverage);
    w.close().close();
}

void ticketTable(HtmlWriter& w) {
    w.open("table");
    // Each period adds its own thead and tbody to the same table, so both share one set of column
    // widths; the period's name takes the place of the first column heading.
    for (std::string_view period : {"当日", "MTD"}) {
        headerRow(w, {period, "外呼接通量", "建单量", "服务", "技术", "建议（自闭环）"});
        w.open("tbody");
        for (std::string_view label : {"交付", "售后", "随手评低分"}) {
            w.open("tr").element("td", label);
            emptyCells(w, 5);
            w.close();
        }
        w.open("tr", HIGHLIGHT).element("td", "合计");
        emptyCells(w, 5);
        w.close();
        w.close();
    }
    w.close();
}

// A header cell whose text runs on a second line.
void twoLineHeader(HtmlWriter& w, std::string_view first, std::string_view second) {
    // Both texts and the break sit in one th, so the heading still counts as a single column.
    w.open("th").text(first).voidElement("br").text(second).close();
}

void commonIssuesTable(HtmlWriter& w) {
    w.open("table").open("thead").open("tr");
    w.element("th", "共性课题");
    twoLineHeader(w, "问题反馈和整改措施", "（进步团队反馈）");
    twoLineHeader(w, "整改完成状态", "（完成✔）");
    w.element("th", "整改日期");
    w.close().close();
    w.open("tbody").open("tr", {{"class", "blank-row"}});
    emptyCells(w, 4);
    w.close().close().close();
}

void recordingCountTable(HtmlWriter& w) {
    w.open("table", {{"class", "daily-recording-table"}});
    headerRow(w, {"当日检验工单条数", "需整改条数", "整改完成条数"});
    w.open("tbody");
    w.open("tr");
    emptyCells(w, 3);
    w.close();
    w.open("tr", HIGHLIGHT);
    // The monthly headings are td cells in a highlighted body row, because the table's thead
    // already holds the headings for the day.
    w.element("td", "当月检验工单条数").element("td", "需整改条数").element("td", "整改完成条数");
    w.close();
    w.open("tr");
    emptyCells(w, 3);
    w.close();
    w.close().close();
}

void recordingCaseTable(HtmlWriter& w) {
    w.open("div", {{"class", "table-scroll"}}).open("table", {{"class", "daily-recording-table person-table"}});
    w.open("thead").open("tr");
    // The headings are written in three steps to place the two-line one sixth. They make eight
    // columns, matching the running number and seven empty cells of each row below.
    headerCells(w, {"序号", "车架号（VIN）", "回访专员", "发现的问题", "问题反馈和整改措施"});
    twoLineHeader(w, "整改完成状态", "（完成✔）");
    headerCells(w, {"整改日期", "录音"});
    w.close().close();
    w.open("tbody");
    for (int i = 1; i <= 5; ++i) {
        w.open("tr").element("td", number(i));
        emptyCells(w, 7);
        w.close();
    }
    w.close().close().close();
}

}  // namespace

std::string renderDailyReport(const DailyReport& report) {
    const auto& lines = report.lines;
    // Computed once before any output, so the day table, the person table and the month table show
    // the same totals.
    const DailyTotals totals = computeDailyTotals(report);
    HtmlWriter w;
    w.open("article", {{"class", std::string(REPORT_ELEMENT_CLASS) + " daily-report"}, {"data-copy-revision", "daily-copy-v2"}});

    w.open("div", {{"class", "report-title"}}).element("strong", dailyReportTitle(report.date)).close();

    sectionHeading(w, "1.", "每日外呼表现");
    dayTable(w, report.attendance, lines, totals);
    subtitle(w, "每日坐席外呼表现");
    personTable(w, lines, totals);
    subtitle(w, "MTD外呼表现");
    mtdTable(w, lines, totals);
    subtitle(w, "1.1.培训内容");
    w.element("div", "", {{"class", "blank-content-block"}});

    sectionHeading(w, "2.", "建单表现");
    ticketTable(w);

    sectionHeading(w, "3.", "发现的问题（共性）");
    commonIssuesTable(w);

    sectionHeading(w, "4.", "录音日常抽检（个案）");
    w.open("div", {{"class", "report-line"}});
    w.element("span", "回录音日常抽检（个案）", {{"class", "report-index"}});
    w.close();
    recordingCountTable(w);
    recordingCaseTable(w);

    // Closes the article opened at the top, and must come before take(), which hands over the
    // finished text.
    w.close();
    return w.take();
}

}  // namespace corvana
