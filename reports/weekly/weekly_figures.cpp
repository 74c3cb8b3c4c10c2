/*
 * Turns two parsed tables, the call statistics and a call list, into the figures of a weekly
 * report, and derives a proposed week and a list of model names from such tables. Both report
 * functions check the dates first, look the columns up, then walk the rows, splitting them into
 * score counts, complaints and feedback. Complaint and feedback rows are held as table indices
 * until their order is settled, and become DetailRow objects after that. The counts must be
 * complete before setRates runs, because it computes the percentages from them.
 */
#include "reports/weekly/weekly_figures.h"

#include <algorithm>
#include <cstdint>
#include <unordered_map>

#include "intake/dates.h"
#include "intake/numbers.h"
#include "intake/text.h"
#include "intake/user_error.h"
#include "reports/report_titles.h"
#include "reports/weekly/classification.h"

namespace corvana {

namespace {

using Column = CsvTable::Column;

// Follows the range label in the title: "6/2-6/8" becomes "6/2-6/8回访简报".
constexpr std::string_view REPORT_TITLE_SUFFIX = "回访简报";
constexpr std::string_view BAD_RANGE_MESSAGE = "请选择正确的开始和结束日期";
// Ends in a space because computeDeliveryWeekly appends PROPOSED_MODEL_NAME straight after it.
constexpr std::string_view MISSING_MODEL_MESSAGE = "请输入车型名称，例如 ";

// The three columns of a statistics table.
struct StatsColumns {
    Column date, outbound, connected;
    // Resolves the three headers once, so the row loops address cells by column and compare no
    // header text.
    explicit StatsColumns(const CsvTable& t)
        : date(t.column(STATS_DATE_HEADER)),
          outbound(t.column(STATS_OUTBOUND_HEADER)),
          connected(t.column(STATS_CONNECTED_HEADER)) {}
};

// The source column of every DetailRow field; category is NO_COLUMN for
// after-sales lists, whose category is computed.
struct DetailColumns {
    // deliveryColumns and afterSalesColumns fill these fields by position. They share one type, so
    // a swapped pair still compiles and puts the wrong text into a DetailRow; a new field needs
    // its place in both lists.
    Column center, storeCode, region, district, orderNo, vin, score, feedback, category, ticketNo,
        visitDate, tag;
};

DetailColumns deliveryColumns(const CsvTable& t) {
    return {t.column(DELIVERY_STORE_NAME_HEADER), t.column(DELIVERY_STORE_CODE_HEADER), t.column(REGION_HEADER),
            t.column(DISTRICT_HEADER),            t.column(DELIVERY_ORDER_NO_HEADER),   t.column(DELIVERY_VIN_HEADER),
            t.column(DELIVERY_SCORE_HEADER),      t.column(DELIVERY_REMARK_HEADER),     t.column(PROBLEM_CATEGORY_HEADER),
            t.column(TICKET_HEADER),              t.column(DELIVERY_VISIT_DATE_HEADER), t.column(PROBLEM_TAG_HEADER)};
}

// The remark column goes into the feedback slot. afterSalesDetailRow reads that slot again as the
// text to classify, so it also decides an after-sales row's category.
DetailColumns afterSalesColumns(const CsvTable& t) {
    return {t.column(AFTER_SALES_STORE_NAME_HEADER), t.column(SERVICE_CENTER_CODE_HEADER),
            t.column(REGION_HEADER),                 t.column(DISTRICT_HEADER),
            t.column(SERVICE_ORDER_NO_HEADER),       t.column(AFTER_SALES_VIN_HEADER),
            t.column(AFTER_SALES_SCORE_HEADER),      t.column(AFTER_SALES_REMARK_HEADER),
            CsvTable::NO_COLUMN,                     t.column(TICKET_HEADER),
            t.column(AFTER_SALES_VISIT_DATE_HEADER), t.column(PROBLEM_TAG_HEADER)};
}

// Copies the cells into owned strings, so the DetailRow does not depend on the table afterwards.
// Scores and dates keep the text of the list; nothing is parsed here.
DetailRow toDetailRow(const CsvTable& t, const DetailColumns& c, std::size_t row) {
    auto text = [&](Column col) { return std::string(t.cell(row, col)); };
    DetailRow d;
    d.center = text(c.center);
    d.storeCode = text(c.storeCode);
    d.region = text(c.region);
    d.district = text(c.district);
    // Order numbers may arrive in scientific notation: "1.23456E+11" comes out as "123456000000".
    d.orderNo = plainOrderNumber(t.cell(row, c.orderNo));
    d.vin = text(c.vin);
    d.score = text(c.score);
    d.feedback = text(c.feedback);
    d.category = text(c.category);
    d.ticketNo = text(c.ticketNo);
    d.visitDate = text(c.visitDate);
    d.tag = text(c.tag);
    return d;
}

// 1..5 when the score text is exactly one of "1".."5"; 0 otherwise ("-",
// "0", "4.5", "05", empty).
int scoreOf(std::string_view cell) {
    // The 0 doubles as "no score" for callers, which test it before indexing ScoreCounts. Callers
    // that treat "-" differently from other unscored text must look at the cell itself.
    if (cell.size() == 1 && cell[0] >= '1' && cell[0] <= '5') return cell[0] - '0';
    return 0;
}

// White space alone is no text, and that includes the ideographic space, so a ticket cell holding
// just that counts as having no ticket.
bool hasText(std::string_view cell) { return !isBlank(cell); }

// Start and end of the report; refuses unreadable dates and an end before
// the start.
std::pair<Date, Date> readRange(std::string_view startText, std::string_view endText) {
    const std::optional<Date> start = parseCellDate(startText);
    const std::optional<Date> end = parseCellDate(endText);
    // An end equal to the start passes and gives a one-day report. The order of the tests matters,
    // since the comparison dereferences both optionals.
    if (!start || !end || *end < *start) throw UserError(std::string(BAD_RANGE_MESSAGE));
    return {*start, *end};
}

// Stable ascending sort of rows by the calendar date of a cell; a cell
// without a readable date sorts as day 0.
void sortByDate(const CsvTable& t, Column dateColumn, std::vector<std::size_t>& rows) {
    // Pairs each row with its day number so that a date is parsed once per row and not again in
    // every comparison.
    std::vector<std::pair<std::int64_t, std::size_t>> keyed;
    keyed.reserve(rows.size());
    for (std::size_t r : rows) {
        const std::optional<Date> d = parseCellDate(t.cell(r, dateColumn));
        keyed.emplace_back(d ? d->days() : 0, r);
    }
    // The key is the day without the time, and stability keeps rows of one day in the order given:
    // 2025-06-05 10:00 stays ahead of 2025-06-05 08:00 if it came first.
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (std::size_t i = 0; i < keyed.size(); ++i) rows[i] = keyed[i].second;
}

// Category counts: the seven fixed categories first, other texts after them
// in order of first appearance.
class CategoryCounts {
public:
    CategoryCounts() {
        // Adding 0 creates the entries up front, which fixes their order and keeps a category
        // nobody used in the result with a count of 0.
        for (std::string_view c : FEEDBACK_CATEGORIES) add(c, 0);
    }
    void add(std::string_view category, long long n = 1) {
        const std::string key(category);
        // For a new key the stored position is the current size, which is exactly where the next
        // line appends its entry. The two statements must stay together, or index_ points at the
        // wrong count.
        const auto [it, inserted] = index_.try_emplace(key, counts_.size());
        if (inserted) counts_.emplace_back(key, 0);
        counts_[it->second].second += n;
    }
    // Moves the list out while index_ keeps its positions, so this has to be the last call on the
    // object.
    std::vector<std::pair<std::string, long long>> take() { return std::move(counts_); }

private:
    // Position in counts_ by category text; counts_ itself holds the order that the report shows.
    std::unordered_map<std::string, std::size_t> index_;
    std::vector<std::pair<std::string, long long>> counts_;
};

// Scores 4 and 5 are positive and 1 to 3 are low, so the two sums together make up the scored
// rows.
long long positiveOf(const ScoreCounts& s) { return s[4] + s[5]; }
long long lowOf(const ScoreCounts& s) { return s[1] + s[2] + s[3]; }

// The rates of a period from its counts. The call-list counts are over the
// statistics table's connected calls; a rate above 100 stays as it comes out.
void setRates(WeeklyFigures& f) {
    // Needs outbound, connected, the score counts and both list counts to be final. The connection
    // rate is taken over outbound calls, the others over connected ones: 7 of 20 calls connected
    // gives 35, and 5 positive scores over those 7 gives 71. A denominator of 0 gives a rate of 0.
    f.connectionRate = percentOf(f.connected, f.outbound);
    f.positiveRate = percentOf(static_cast<double>(positiveOf(f.scoreCounts)), f.connected);
    f.lowRate = percentOf(static_cast<double>(lowOf(f.scoreCounts)), f.connected);
    f.feedbackRate = percentOf(static_cast<double>(f.feedbackCount), f.connected);
    f.complaintRate = percentOf(static_cast<double>(f.complaintCount), f.connected);
}

}  // namespace

// Finds the latest usable day of each table in a separate pass, then takes the earlier of the two
// as the end, so that the proposed week does not run past the data of either table.
std::optional<std::pair<std::string, std::string>> proposeWeeklyRange(const CsvTable& stats,
                                                                      const CsvTable& details,
                                                                      std::string_view visitDateHeader) {
    // Only days with calls can end a proposed week.
    std::optional<Date> latestStats;
    const StatsColumns sc(stats);
    for (std::size_t r = 0; r < stats.rowCount(); ++r) {
        // One count above zero is enough: a day with 0 outbound and 2 connected calls still
        // qualifies.
        if (!(toCount(stats.cell(r, sc.outbound)) > 0 || toCount(stats.cell(r, sc.connected)) > 0)) continue;
        const std::optional<Date> d = parseCellDate(stats.cell(r, sc.date));
        if (d && (!latestStats || *d > *latestStats)) latestStats = d;
    }
    std::optional<Date> latestVisit;
    const Column visit = details.column(visitDateHeader);
    for (std::size_t r = 0; r < details.rowCount(); ++r) {
        const std::optional<Date> d = parseCellDate(details.cell(r, visit));
        if (d && (!latestVisit || *d > *latestVisit)) latestVisit = d;
    }
    if (!latestStats || !latestVisit) return std::nullopt;
    const Date end = std::min(*latestStats, *latestVisit);
    // Going back six days gives seven with both ends included: an end of 2025-06-08 gives a start
    // of 2025-06-02.
    return std::make_pair(formatIsoDate(addDays(end, -6)), formatIsoDate(end));
}

std::vector<std::string> listModelNames(const CsvTable& details, const Collator& collator) {
    std::vector<std::string> names;
    std::unordered_map<std::string, bool> seen;
    const Column model = details.column(MODEL_HEADER);
    for (std::size_t r = 0; r < details.rowCount(); ++r) {
        // Collapsing comes before the duplicate test, so "RQ6  X" and "RQ6 X" are one name and a
        // cell of white space is dropped as empty.
        std::string name = collapseWhiteSpace(details.cell(r, model));
        if (name.empty()) continue;
        // try_emplace copies the name into the map, which leaves the local string free to be moved
        // into the list.
        if (seen.try_emplace(name, true).second) names.push_back(std::move(name));
    }
    // Names that the collator calls equal, though their texts differ, keep their order of first
    // appearance.
    std::stable_sort(names.begin(), names.end(), [&collator](const std::string& a, const std::string& b) {
        return collator.compare(a, b) < 0;
    });
    return names;
}

// One pass over the call list feeds two independent tallies: the week's scores and lists, chosen
// by visit date, and the new-model block, chosen by delivery date and model. A row can count in
// both, in one or in neither.
WeeklyReport computeDeliveryWeekly(const CsvTable& stats, const CsvTable& details, std::string_view startText,
                                   std::string_view endText, std::string_view modelText) {
    // Runs before the model check, so a request with bad dates and a blank model is refused for
    // its dates.
    const auto [start, end] = readRange(startText, endText);
    const std::string_view model = trim(modelText);
    if (model.empty()) throw UserError(std::string(MISSING_MODEL_MESSAGE) + std::string(PROPOSED_MODEL_NAME));
    // Exclusive upper bound. Comparing with the day after the end keeps the whole last day, so
    // 2025-06-08 23:59 belongs to a week ending on 2025-06-08.
    const Date after = addDays(end, 1);

    WeeklyReport report;
    report.kind = WeeklyKind::delivery;
    WeeklyFigures& week = report.week;

    const StatsColumns sc(stats);
    for (std::size_t r = 0; r < stats.rowCount(); ++r) {
        if (!inRange(stats.cell(r, sc.date), start, after)) continue;
        // Adds up rows of the same day and keeps fractions; text that is no number adds 0.
        week.outbound += toCount(stats.cell(r, sc.outbound));
        week.connected += toCount(stats.cell(r, sc.connected));
    }

    const DetailColumns dc = deliveryColumns(details);
    const Column deliveredAt = details.column(DELIVERED_AT_HEADER);
    const Column modelColumn = details.column(MODEL_HEADER);
    const Column firstCall = details.column(FIRST_CALL_TIME_HEADER);
    const Column finalSuccess = details.column(FINAL_SUCCESS_TIME_HEADER);
    // Customers delivered from seven days before the start through seven
    // days before the end are due for the new-model call.
    const Date dueStart = addDays(start, -7);
    // For the week of 2 to 8 June the due window runs from 26 May up to, but not including, 2
    // June.
    const Date dueAfter = addDays(after, -7);

    std::vector<std::size_t> complaintRows, feedbackRows;
    for (std::size_t r = 0; r < details.rowCount(); ++r) {
        const int score = scoreOf(details.cell(r, dc.score));

        if (inRange(details.cell(r, dc.visitDate), start, after)) {
            // Counted before the ticket test: a scored visit without a ticket still enters the
            // rates, though it appears in neither list.
            if (score) ++week.scoreCounts[score];
            if (hasText(details.cell(r, dc.ticketNo))) {
                // With a ticket, 1 to 3 is a complaint whatever the category, while 4, 5 or an
                // exact "-" is feedback if a category is given. Other unscored texts such as "0",
                // "4.5" or an empty cell go into neither list.
                if (score >= 1 && score <= 3) {
                    complaintRows.push_back(r);
                } else if ((score >= 4 || details.cell(r, dc.score) == "-") &&
                           hasText(details.cell(r, dc.category))) {
                    feedbackRows.push_back(r);
                }
            }
        }

        // Only the cell is collapsed; the entered name is matched as typed.
        if (inRange(details.cell(r, deliveredAt), dueStart, dueAfter) &&
            contains(collapseWhiteSpace(details.cell(r, modelColumn)), model)) {
            // The visit date plays no part here, so a due customer who has not been visited still
            // enlarges the denominator of the call and success rates.
            ++report.dueCustomers;
            if (hasText(details.cell(r, firstCall))) ++report.calledCustomers;
            if (hasText(details.cell(r, finalSuccess))) ++report.successfulCustomers;
            if (score) ++report.modelScoreCounts[score];
        }
    }

    sortByDate(details, dc.visitDate, complaintRows);
    sortByDate(details, dc.visitDate, feedbackRows);
    CategoryCounts categories;
    for (std::size_t r : complaintRows) report.complaints.push_back(toDetailRow(details, dc, r));
    for (std::size_t r : feedbackRows) {
        report.feedbackRows.push_back(toDetailRow(details, dc, r));
        // Only feedback rows are counted by category in the delivery report; complaints are left
        // out.
        categories.add(report.feedbackRows.back().category);
    }
    week.complaintCount = static_cast<long long>(complaintRows.size());
    week.feedbackCount = static_cast<long long>(feedbackRows.size());
    report.feedbackCategories = categories.take();

    const ScoreCounts& ms = report.modelScoreCounts;
    const long long scored = ms.total();
    // Without a scored customer averageScore stays unset, which also avoids dividing by zero. One
    // 2, two 4s and one 5 give 15 / 4 = 3.75.
    if (scored > 0) {
        const long long weighted = ms[1] + 2 * ms[2] + 3 * ms[3] + 4 * ms[4] + 5 * ms[5];
        report.averageScore = static_cast<double>(weighted) / static_cast<double>(scored);
    }

    report.positiveCount = positiveOf(week.scoreCounts);
    report.lowCount = lowOf(week.scoreCounts);
    // Has to follow the assignments of complaintCount and feedbackCount above, or their rates
    // would come out as 0.
    setRates(week);
    report.callRate = percentOf(static_cast<double>(report.calledCustomers), static_cast<double>(report.dueCustomers));
    report.successRate =
        percentOf(static_cast<double>(report.successfulCustomers), static_cast<double>(report.dueCustomers));
    // Taken over the scored customers, not the due ones, so unanswered calls do not lower it.
    report.satisfactionRate = percentOf(static_cast<double>(positiveOf(ms)), static_cast<double>(scored));

    report.rangeLabel = shortRangeLabel(start, end);
    report.title = report.rangeLabel + std::string(REPORT_TITLE_SUFFIX);
    // The dates are kept as entered, while the model is stored trimmed.
    report.startDate = std::string(startText);
    report.endDate = std::string(endText);
    report.model = std::string(model);
    return report;
}

namespace {

// The after-sales figures over chosen statistics rows and call-list rows
// (indices into the two tables), whatever their dates say.
struct AfterSalesFigures {
    WeeklyFigures figures;                   // counts as many complaints and feedback as the lists hold
    std::vector<std::size_t> complaintRows;  // in the order of the rows given
    std::vector<std::size_t> feedbackRows;   // in the order of the rows given
};

// Does no date filtering, which lets the caller use it once for the week and once for the
// cumulative figures. The row order passed in is the order of the two result lists.
AfterSalesFigures computeAfterSalesFigures(const CsvTable& stats, const std::vector<std::size_t>& statsRows,
                                           const CsvTable& details,
                                           const std::vector<std::size_t>& detailRows) {
    AfterSalesFigures result;
    WeeklyFigures& f = result.figures;
    const StatsColumns sc(stats);
    for (std::size_t r : statsRows) {
        f.outbound += toCount(stats.cell(r, sc.outbound));
        f.connected += toCount(stats.cell(r, sc.connected));
    }

    const Column scoreColumn = details.column(AFTER_SALES_SCORE_HEADER);
    const Column ticket = details.column(TICKET_HEADER);
    const Column tag = details.column(PROBLEM_TAG_HEADER);
    const Column remark = details.column(AFTER_SALES_REMARK_HEADER);
    for (std::size_t r : detailRows) {
        const std::string_view scoreText = details.cell(r, scoreColumn);
        const int score = scoreOf(scoreText);
        if (score) ++f.scoreCounts[score];
        if (!hasText(details.cell(r, ticket))) continue;
        if (score >= 1 && score <= 3) {
            // As in the delivery report, a low score with a ticket is a complaint without further
            // text; feedback here needs a tag or a remark instead of a category.
            result.complaintRows.push_back(r);
        } else if ((score >= 4 || scoreText == "-") &&
                   (hasText(details.cell(r, tag)) || hasText(details.cell(r, remark)))) {
            result.feedbackRows.push_back(r);
        }
    }

    f.complaintCount = static_cast<long long>(result.complaintRows.size());
    f.feedbackCount = static_cast<long long>(result.feedbackRows.size());
    setRates(f);
    return result;
}

// An after-sales row has no category column: the category is classified
// from its tag and remark.
DetailRow afterSalesDetailRow(const CsvTable& details, const DetailColumns& dc, std::size_t row) {
    // The category column is NO_COLUMN, so toDetailRow leaves that field empty and the next line
    // fills it.
    DetailRow d = toDetailRow(details, dc, row);
    d.category = std::string(classifyAfterSalesFeedback(details.cell(row, dc.tag), details.cell(row, dc.feedback)));
    return d;
}

}  // namespace

WeeklyReport computeAfterSalesWeekly(const CsvTable& stats, const CsvTable& details, std::string_view startText,
                                     std::string_view endText) {
    const auto [start, end] = readRange(startText, endText);
    const Date after = addDays(end, 1);

    // The week, and everything up to its end with no lower bound. A row whose
    // date cannot be read counts in neither.
    std::vector<std::size_t> weekStats, cumulativeStats, weekDetails, cumulativeDetails;
    const Column statsDate = stats.column(STATS_DATE_HEADER);
    for (std::size_t r = 0; r < stats.rowCount(); ++r) {
        const std::optional<Date> d = parseCellDate(stats.cell(r, statsDate));
        // Both lists stop at the end of the week, so the cumulative rows contain the week's rows.
        if (!d || *d >= after) continue;
        cumulativeStats.push_back(r);
        if (*d >= start) weekStats.push_back(r);
    }
    const DetailColumns dc = afterSalesColumns(details);
    for (std::size_t r = 0; r < details.rowCount(); ++r) {
        const std::optional<Date> d = parseCellDate(details.cell(r, dc.visitDate));
        if (!d || *d >= after) continue;
        cumulativeDetails.push_back(r);
        if (*d >= start) weekDetails.push_back(r);
    }
    // Sorted before the figures are computed, because the complaint and feedback lists inherit
    // this order. The cumulative rows stay unsorted, since nothing but their counts is used.
    sortByDate(details, dc.visitDate, weekDetails);

    const AfterSalesFigures week = computeAfterSalesFigures(stats, weekStats, details, weekDetails);
    const AfterSalesFigures total = computeAfterSalesFigures(stats, cumulativeStats, details, cumulativeDetails);

    WeeklyReport report;
    report.kind = WeeklyKind::afterSales;
    report.week = week.figures;
    report.positiveCount = positiveOf(week.figures.scoreCounts);
    report.lowCount = lowOf(week.figures.scoreCounts);

    // Complaints and feedback both count under their computed category.
    CategoryCounts categories;
    // Counts the category while building the row, so it must run exactly once per listed row and
    // before categories.take().
    auto detail = [&](std::size_t r) {
        DetailRow d = afterSalesDetailRow(details, dc, r);
        categories.add(d.category);
        return d;
    };
    for (std::size_t r : week.complaintRows) report.complaints.push_back(detail(r));
    for (std::size_t r : week.feedbackRows) report.feedbackRows.push_back(detail(r));
    report.feedbackCategories = categories.take();
    // Set for after-sales alone; the delivery report leaves issueCount and cumulative unset.
    report.issueCount = report.week.complaintCount + report.week.feedbackCount;
    report.cumulative = total.figures;

    report.rangeLabel = fullRangeLabel(start, end);
    report.title = report.rangeLabel + std::string(REPORT_TITLE_SUFFIX);
    report.startDate = std::string(startText);
    report.endDate = std::string(endText);
    return report;
}

}  // namespace corvana
