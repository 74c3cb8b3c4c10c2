/*
 * Turns report records into ordered JSON and chart drawings into JSON text. dailyFiguresJson
 * builds on dailyLineJson and callStatsJson, and weeklyReportJson on the row, score and cumulative
 * helpers; drawingToJson stands apart and returns a finished string. The functions keep no state.
 * Keys come out in the order they are inserted, so moving a statement changes the output.
 */
#include "output/report_json.h"

#include <cmath>
#include <utility>

namespace corvana {
namespace {

using Json = ReportJson;

// Whole numbers print as integers, others in their shortest form.
Json number(double v) {
    // A double holding 100 would print as 100.0, so whole values become integers. The bound is
    // 2^53 - 1, up to which a double holds each whole number exactly; larger values stay doubles,
    // as do NaN and the infinities, which the library prints as null.
    if (std::isfinite(v) && std::trunc(v) == v && std::fabs(v) <= 9007199254740991.0) {
        return static_cast<long long>(v);
    }
    return v;
}

Json scoreCountsJson(const ScoreCounts& s) {
    // The counts are indexed by the score itself, so slot 1 holds the count of score 1.
    return Json{{"1", s[1]}, {"2", s[2]}, {"3", s[3]}, {"4", s[4]}, {"5", s[5]}};
}

Json detailRowJson(const DetailRow& d) {
    return Json{{"center", d.center},     {"storeCode", d.storeCode}, {"region", d.region},
                {"district", d.district}, {"orderNo", d.orderNo},     {"vin", d.vin},
                {"score", d.score},       {"feedback", d.feedback},   {"category", d.category},
                {"ticketNo", d.ticketNo}, {"visitDate", d.visitDate}, {"tag", d.tag}};
}

Json detailRowsJson(const std::vector<DetailRow>& rows) {
    // Starts as an explicit array so that an empty list prints as [] and not as null.
    Json j = Json::array();
    for (const DetailRow& d : rows) j.push_back(detailRowJson(d));
    return j;
}

Json cumulativeJson(const CumulativeFigures& c) {
    // A default value is null and becomes an object at the first key assigned.
    Json j;
    j["outbound"] = number(c.outbound);
    j["connected"] = number(c.connected);
    j["connectionRate"] = number(c.connectionRate);
    j["scoreCounts"] = scoreCountsJson(c.scoreCounts);
    j["feedbackCount"] = c.feedbackCount;
    j["feedbackRate"] = number(c.feedbackRate);
    j["complaintCount"] = c.complaintCount;
    j["complaintRate"] = number(c.complaintRate);
    j["positiveRate"] = number(c.positiveRate);
    j["lowRate"] = number(c.lowRate);
    return j;
}

}  // namespace

ReportJson callStatsJson(const CallStats& s) {
    return Json{{"outbound", s.outbound}, {"connected", s.connected}, {"connectionRate", s.connectionRate}};
}

ReportJson dailyLineJson(std::string_view label, const DailyLineReport& r) {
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

ReportJson dailyFiguresJson(const DailyReport& report, const std::vector<std::string>& rosterNames) {
    const Attendance& a = report.attendance;
    Json j;
    j["attendance"] = Json{{"date", a.date},
                           {"dateHeader", a.dateHeader},
                           {"found", a.found},
                           {"names", a.names},
                           {"count", a.count}};
    j["rosterNames"] = rosterNames;
    Json lines = Json::array();
    // Labels are paired with reports by position alone, so report.lines must follow the order of
    // DAILY_LINES and hold no more entries than it.
    for (std::size_t i = 0; i < report.lines.size(); ++i) {
        lines.push_back(dailyLineJson(DAILY_LINES()[i].label, report.lines[i]));
    }
    j["lines"] = std::move(lines);
    // The totals and averages are not stored in the report; they are computed from it here on each
    // call.
    const DailyTotals t = computeDailyTotals(report);
    j["dayTotal"] = callStatsJson(t.dayTotal);
    j["mtdTotal"] = callStatsJson(t.mtdTotal);
    j["dayAverage"] = callStatsJson(t.dayAverage);
    j["mtdAverage"] = callStatsJson(t.mtdAverage);
    return j;
}

ReportJson weeklyReportJson(const WeeklyReport& r) {
    Json j;
    j["kind"] = weeklyKindName(r.kind);
    j["title"] = r.title;
    j["rangeLabel"] = r.rangeLabel;
    j["startDate"] = r.startDate;
    j["endDate"] = r.endDate;
    j["model"] = r.model;
    j["outbound"] = number(r.outbound);
    j["connected"] = number(r.connected);
    j["connectionRate"] = number(r.connectionRate);
    j["scoreCounts"] = scoreCountsJson(r.scoreCounts);
    j["positiveCount"] = r.positiveCount;
    j["lowCount"] = r.lowCount;
    j["positiveRate"] = number(r.positiveRate);
    j["lowRate"] = number(r.lowRate);
    j["feedbackCount"] = r.feedbackCount;
    j["feedbackRate"] = number(r.feedbackRate);
    j["complaintCount"] = r.complaintCount;
    j["complaintRate"] = number(r.complaintRate);
    j["complaints"] = detailRowsJson(r.complaints);
    j["feedbackRows"] = detailRowsJson(r.feedbackRows);
    Json categories = Json::array();
    // An array of small objects, not one object keyed by category, so the order of the categories
    // is explicit in the output.
    for (const auto& [category, count] : r.feedbackCategories) {
        categories.push_back(Json{{"category", category}, {"count", count}});
    }
    j["feedbackCategories"] = std::move(categories);
    j["dueCustomers"] = r.dueCustomers;
    j["calledCustomers"] = r.calledCustomers;
    j["callRate"] = number(r.callRate);
    j["successfulCustomers"] = r.successfulCustomers;
    j["successRate"] = number(r.successRate);
    // The key stays present with null when there is no average, so that a reader can tell it from
    // an average of 0.
    j["averageScore"] = r.averageScore ? number(*r.averageScore) : Json(nullptr);
    j["satisfactionRate"] = number(r.satisfactionRate);
    j["modelScoreCounts"] = scoreCountsJson(r.modelScoreCounts);
    // Unlike averageScore, these two keys are left out altogether when the report has no value; a
    // present count of 0 is still written.
    if (r.issueCount) j["issueCount"] = *r.issueCount;
    if (r.cumulative) j["cumulative"] = cumulativeJson(*r.cumulative);
    return j;
}

std::string drawingToJson(const Drawing& drawing) {
    Json ops = Json::array();
    for (const DrawOp& op : drawing) {
        // Each operation starts as an array holding its name, to which the text and then the
        // numbers are appended.
        Json j = Json::array({drawOpKindName(op.kind)});
        // Only these kinds carry a text, and it is written even when empty, so the numbers after
        // it keep their positions. A new kind with a text must be listed here or its text is
        // dropped.
        switch (op.kind) {
            case DrawOpKind::fillStyle:
            case DrawOpKind::strokeStyle:
            case DrawOpKind::font:
            case DrawOpKind::textAlign:
            case DrawOpKind::fillText:
                j.push_back(op.text);
                break;
            default:
                break;
        }
        // A fillText of "0" at 151, 99 ends up as ["fillText","0",151,99].
        for (double n : op.numbers) j.push_back(number(n));
        ops.push_back(std::move(j));
    }
    // An indent of -1 gives one compact line. The replace handler puts U+FFFD in place of invalid
    // UTF-8, where the default handler would throw and lose the whole drawing.
    return ops.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace corvana
