/*
 * Turns finished daily and weekly reports into JSON text. Small helpers each convert one kind of
 * record to a Json value; the two public functions put these together key by key and hand the
 * result to jsonText. The figures are taken from the report as they are, except the daily totals
 * and averages, which computeDailyTotals derives during the call. Keys are written in the order
 * the header promises, so a new one belongs at its field's place in the record.
 */
#include "workbench/figures_json.h"

#include <string_view>
#include <utility>

#include "output/json_text.h"
#include "reports/daily/call_stats.h"

namespace corvana {
namespace {

// {outbound, connected, connectionRate}
Json callStatsJson(const CallStats& s) {
    // Gives a line's day and month figures and the four totals one shape, so a key changed here
    // changes in all of them.
    return Json{{"outbound", s.outbound}, {"connected", s.connected}, {"connectionRate", s.connectionRate}};
}

// One business line.
Json dailyLineJson(std::string_view label, const DailyLineReport& r) {
    // Starts as an explicit array, so a line without people still gives an empty list.
    Json people = Json::array();
    for (const auto& p : r.people) {
        people.push_back(Json{{"name", p.name},
                              {"outbound", p.outbound},
                              {"connected", p.connected},
                              {"connectionRate", p.connectionRate}});
    }
    return Json{{"label", label},
                {"date", r.date},
                {"mtdStartDate", r.mtdStartDate},
                {"mtdEndDate", r.mtdEndDate},
                {"daily", callStatsJson(r.daily)},
                {"mtd", callStatsJson(r.mtd)},
                {"people", std::move(people)}};
}

Json scoreCountsJson(const ScoreCounts& s) {
    // The score itself is the index, 1 to 5, with no shift by one. All five keys are written even
    // when a count is zero, so readers need not test for them.
    return Json{{"1", s[1]}, {"2", s[2]}, {"3", s[3]}, {"4", s[4]}, {"5", s[5]}};
}

// Complaints and feedback rows share this shape. All twelve keys are written for every row,
// including fields that are empty.
Json detailRowJson(const DetailRow& d) {
    return Json{{"center", d.center},     {"storeCode", d.storeCode}, {"region", d.region},
                {"district", d.district}, {"orderNo", d.orderNo},     {"vin", d.vin},
                {"score", d.score},       {"feedback", d.feedback},   {"category", d.category},
                {"ticketNo", d.ticketNo}, {"visitDate", d.visitDate}, {"tag", d.tag}};
}

Json detailRowsJson(const std::vector<DetailRow>& rows) {
    Json j = Json::array();
    for (const DetailRow& d : rows) j.push_back(detailRowJson(d));
    return j;
}

// The ten figures in their record's order (the cumulative row).
Json weeklyFiguresJson(const WeeklyFigures& c) {
    Json j;
    j["outbound"] = jsonNumber(c.outbound);
    j["connected"] = jsonNumber(c.connected);
    j["connectionRate"] = jsonNumber(c.connectionRate);
    j["scoreCounts"] = scoreCountsJson(c.scoreCounts);
    j["feedbackCount"] = c.feedbackCount;
    j["feedbackRate"] = jsonNumber(c.feedbackRate);
    j["complaintCount"] = c.complaintCount;
    j["complaintRate"] = jsonNumber(c.complaintRate);
    // These two rates close the record here, whereas weeklyReportJson writes them before the
    // feedback figures.
    j["positiveRate"] = jsonNumber(c.positiveRate);
    j["lowRate"] = jsonNumber(c.lowRate);
    return j;
}

}  // namespace

std::string dailyFiguresJson(const DailyReport& report, const std::vector<std::string>& rosterNames) {
    const Attendance& a = report.attendance;
    Json j;
    j["attendance"] = Json{{"date", a.date},
                           {"dateHeader", a.dateHeader},
                           {"found", a.found},
                           {"names", a.names},
                           {"count", a.count}};
    j["rosterNames"] = rosterNames;
    Json lines = Json::array();
    for (std::size_t i = 0; i < report.lines.size(); ++i) {
        // The label comes from DAILY_LINES, paired with the report by position alone: report.lines
        // must follow the same order and hold no more entries than DAILY_LINES, or labels go to
        // the wrong figures or the index runs past the end.
        lines.push_back(dailyLineJson(DAILY_LINES()[i].label, report.lines[i]));
    }
    j["lines"] = std::move(lines);
    const DailyTotals t = computeDailyTotals(report);
    j["dayTotal"] = callStatsJson(t.dayTotal);
    j["mtdTotal"] = callStatsJson(t.mtdTotal);
    j["dayAverage"] = callStatsJson(t.dayAverage);
    j["mtdAverage"] = callStatsJson(t.mtdAverage);
    return jsonText(j);
}

// The week's figures are flattened: values from r.week stand at the top level among the report's
// own fields, with no "week" key around them. The cumulative figures, in contrast, are nested
// under their own key.
std::string weeklyReportJson(const WeeklyReport& r) {
    Json j;
    j["kind"] = weeklyKindName(r.kind);
    j["title"] = r.title;
    j["rangeLabel"] = r.rangeLabel;
    j["startDate"] = r.startDate;
    j["endDate"] = r.endDate;
    j["model"] = r.model;
    j["outbound"] = jsonNumber(r.week.outbound);
    j["connected"] = jsonNumber(r.week.connected);
    j["connectionRate"] = jsonNumber(r.week.connectionRate);
    j["scoreCounts"] = scoreCountsJson(r.week.scoreCounts);
    // The two counts come from the report itself, while the matching rates below come from r.week.
    j["positiveCount"] = r.positiveCount;
    j["lowCount"] = r.lowCount;
    j["positiveRate"] = jsonNumber(r.week.positiveRate);
    j["lowRate"] = jsonNumber(r.week.lowRate);
    j["feedbackCount"] = r.week.feedbackCount;
    j["feedbackRate"] = jsonNumber(r.week.feedbackRate);
    j["complaintCount"] = r.week.complaintCount;
    j["complaintRate"] = jsonNumber(r.week.complaintRate);
    j["complaints"] = detailRowsJson(r.complaints);
    j["feedbackRows"] = detailRowsJson(r.feedbackRows);
    Json categories = Json::array();
    for (const auto& [category, count] : r.feedbackCategories) {
        // An array of pairs rather than an object keyed by category, so the order of
        // feedbackCategories carries over.
        categories.push_back(Json{{"category", category}, {"count", count}});
    }
    j["feedbackCategories"] = std::move(categories);
    j["dueCustomers"] = r.dueCustomers;
    j["calledCustomers"] = r.calledCustomers;
    j["callRate"] = jsonNumber(r.callRate);
    j["successfulCustomers"] = r.successfulCustomers;
    j["successRate"] = jsonNumber(r.successRate);
    // The key is present either way; null tells "no average" apart from a number, and the value is
    // read only when there is one.
    j["averageScore"] = r.averageScore ? jsonNumber(*r.averageScore) : Json(nullptr);
    j["satisfactionRate"] = jsonNumber(r.satisfactionRate);
    j["modelScoreCounts"] = scoreCountsJson(r.modelScoreCounts);
    // The test is for presence, not for a nonzero value: a count of 0 is still written as 0, and a
    // missing one leaves the key out instead of writing null.
    if (r.issueCount) j["issueCount"] = *r.issueCount;
    if (r.cumulative) j["cumulative"] = weeklyFiguresJson(*r.cumulative);
    return jsonText(j);
}

}  // namespace corvana
