// WorkbenchModel: the actions of the workbench and the upkeep of the values
// derived from its state. The snapshot is drawn in workbench_view.cpp.
#include "workbench/workbench_model.h"

#include <cstdint>
#include <exception>
#include <type_traits>
#include <utility>

#include "intake/dates.h"
#include "intake/recognition.h"
#include "intake/user_error.h"
#include "output/report_document.h"
#include "reports/daily/daily_document.h"
#include "reports/report_titles.h"
#include "reports/weekly/chart_drawing.h"
#include "reports/weekly/weekly_document.h"
#include "reports/weekly/weekly_figures.h"
#include "screen/failure_message.h"
#include "workbench/workbench_state.h"

namespace corvana {
namespace {

constexpr std::string_view LOAD_FAILED_MESSAGE = "文件读取失败";
constexpr std::string_view GENERATE_FAILED_MESSAGE = "报告生成失败";
constexpr std::string_view MISSING_WEEKLY_TABLES_MESSAGE = "请先上传数据统计CSV和回访清单CSV";
constexpr std::string_view BAD_REPORT_DATE_MESSAGE = "请选择正确的日报日期";

// The order must match DAILY_LINES(): the same index picks the slot here, the line there and the
// entry in the daily report. Swapping two slots would check and count a table as another line's.
constexpr std::array<SourceKind, 5> DAILY_LINE_SLOTS = {SourceKind::dailyDelivery, SourceKind::dailyAfterSales,
                                                       SourceKind::dailyLowScore, SourceKind::dailyLfp,
                                                       SourceKind::dailyFaultRepair};

// The business line (index into DAILY_LINES) that a slot holds, or -1.
int dailyLineOf(SourceKind slot) {
    // For example, dailyLowScore gives 2, while roster, stats and details give -1.
    for (std::size_t i = 0; i < DAILY_LINE_SLOTS.size(); ++i) {
        if (DAILY_LINE_SLOTS[i] == slot) return static_cast<int>(i);
    }
    return -1;
}

bool isWeeklyMode(ReportMode mode) { return mode == ReportMode::delivery || mode == ReportMode::afterSales; }

// A revision of a report's markup: 64-bit FNV-1a of its bytes in hex, so that
// the same markup always has the same revision; "" for no markup.
std::string markupRevision(std::string_view markup) {
    if (markup.empty()) return {};
    std::uint64_t hash = 14695981039346656037ull;
    // FNV-1a mixes in the byte before it multiplies; the product wraps modulo 2^64, which unsigned
    // arithmetic defines. Reading the bytes as unsigned char keeps those above 127 from being
    // sign-extended.
    for (unsigned char c : markup) hash = (hash ^ c) * 1099511628211ull;
    static constexpr char DIGITS[] = "0123456789abcdef";
    std::string text(16, '0');
    // Writes the digits from the right, four bits at a time: a hash ending in 2f puts 'f' at index
    // 15, then '2' at index 14. Small hashes keep their leading zeros, so the length is always 16.
    for (int i = 15; i >= 0; --i, hash >>= 4) text[static_cast<std::size_t>(i)] = DIGITS[hash & 15];
    return text;
}

}  // namespace

// ---- derived values ----------------------------------------------------------

PeopleInputs::Value PeopleInputs::compute(const PeopleInputs& in) {
    const auto roster = in.roster.get();
    return roster ? rosterNames(*roster) : Value{};
}

// No value means that the roster or the date is missing. A date that the roster does not know is
// another case: the attendance then exists, with found false.
AttendanceInputs::Value AttendanceInputs::compute(const AttendanceInputs& in) {
    const auto roster = in.roster.get();
    if (!roster || in.reportDate.empty()) return std::nullopt;
    return lookupAttendance(*roster, in.reportDate);
}

LineReportInputs::Value LineReportInputs::compute(const LineReportInputs& in) {
    const auto calls = in.calls.get();
    if (!calls || in.reportDate.empty()) return std::nullopt;
    try {
        return buildDailyLineReport(*in.line, *calls, in.reportDate, *in.people.get());
    } catch (const UserError&) {
        return std::nullopt;  // an unreadable date: the line has no figures (the date field never gives one)
    }
}

// All or nothing: the report exists only when the attendance and every line have a value, so it
// never shows partial figures. Of the people it keeps only their number.
DailyReportInputs::Value DailyReportInputs::compute(const DailyReportInputs& in) {
    const auto attendance = in.attendance.get();
    // There are two layers here: the pointer leads to an optional, and that optional may be empty.
    // The first star reaches the optional, the second its value.
    if (!*attendance) return std::nullopt;
    DailyReport report{in.reportDate, **attendance, {}, static_cast<long long>(in.people.get()->size())};
    for (std::size_t i = 0; i < in.lines.size(); ++i) {
        const auto line = in.lines[i].get();
        if (!*line) return std::nullopt;
        report.lines[i] = **line;
    }
    return report;
}

ModelSuggestionsInputs::Value ModelSuggestionsInputs::compute(const ModelSuggestionsInputs& in) {
    const auto details = in.details.get();
    return details ? listModelNames(*details, *in.collator) : Value{};
}

DailyMarkupInputs::Value DailyMarkupInputs::compute(const DailyMarkupInputs& in) {
    const auto report = in.report.get();
    // A report whose date is not in the roster still exists as figures but gets no markup, so
    // nothing is previewed, copied or saved for it.
    if (!*report || !(*report)->attendance.found) return {};
    std::string element = renderDailyReport(**report);
    std::string revision = markupRevision(element);
    return {std::move(element), std::move(revision)};
}

// The report is rendered even before its pictures arrive, with empty image texts in their place.
// Once they are stored the markup differs, so its revision changes and the page gets the report
// again.
WeeklyMarkupInputs::Value WeeklyMarkupInputs::compute(const WeeklyMarkupInputs& in) {
    const auto report = in.report.get();
    if (!report) return {};
    const auto images = in.images.get();
    std::string element = images ? WeeklyReportDocument{*report, images->bar, images->pie}.html()
                                 : WeeklyReportDocument{*report, {}, {}}.html();
    std::string revision = markupRevision(element);
    return {std::move(element), std::move(revision)};
}

const std::shared_ptr<const std::vector<std::string>>& WorkbenchState::peopleValue() const {
    return people_.get({table(SourceKind::roster)});
}

const std::shared_ptr<const std::optional<Attendance>>& WorkbenchState::attendanceValue() const {
    return attendance_.get({table(SourceKind::roster), reportDate});
}

// The index serves as line, slot and cache position at once, and must lie within DAILY_LINE_SLOTS.
const std::shared_ptr<const std::optional<DailyLineReport>>& WorkbenchState::lineReportValue(std::size_t line) const {
    return lineReports_[line].get({&DAILY_LINES()[line], table(DAILY_LINE_SLOTS[line]), reportDate, peopleValue()});
}

// Collects the results of the other derived values: roster and date give the attendance, the
// roster gives the people, and each line combines its own table with the date and the people.
const std::shared_ptr<const std::optional<DailyReport>>& WorkbenchState::dailyReportValue() const {
    DailyReportInputs inputs{reportDate, attendanceValue(), {}, peopleValue()};
    for (std::size_t i = 0; i < inputs.lines.size(); ++i) inputs.lines[i] = lineReportValue(i);
    return dailyReport_.get(inputs);
}

const std::vector<std::string>& WorkbenchState::modelSuggestions() const {
    return *modelSuggestions_.get({table(SourceKind::details), &collator});
}

const ReportMarkup& WorkbenchState::dailyMarkup() const { return *dailyMarkup_.get({dailyReportValue()}); }

const ReportMarkup& WorkbenchState::weeklyMarkup() const { return *weeklyMarkup_.get({weeklyReport, chartImages}); }

// Counts only loads begun in the mode now shown. A roster load begun in daily mode does not show
// as loading in delivery mode, but does again after switching back.
bool WorkbenchState::slotLoading(SourceKind slot) const {
    return loading[static_cast<std::size_t>(slot)][static_cast<std::size_t>(mode)] > 0;
}

bool WorkbenchState::weeklyReportShown() const { return isWeeklyMode(mode) && weeklyReport; }

// In daily mode a date is enough for a title, even while there is no report; a weekly title comes
// from the generated report.
std::string WorkbenchState::reportTitle() const {
    if (mode == ReportMode::daily) return reportDate.empty() ? std::string() : dailyReportTitle(reportDate);
    return weeklyReportShown() ? weeklyReport->title : std::string();
}

const ReportMarkup& WorkbenchState::shownReport() const {
    // Static, so that the returned reference outlives the call. Callers detect "no report" by the
    // empty element, which the daily and weekly branches may return too.
    static const ReportMarkup NONE;
    if (mode == ReportMode::daily) return dailyMarkup();
    if (weeklyReportShown()) return weeklyMarkup();
    return NONE;
}

// ---- actions -----------------------------------------------------------------

namespace {

using State = WorkbenchState;

// A null table empties the slot.
void storeTable(State& s, SourceKind slot, std::shared_ptr<const CsvTable> table) {
    s.tables[static_cast<std::size_t>(slot)] = std::move(table);
}

int& loadsUnderWay(State& s, SourceKind slot, ReportMode startedIn) {
    return s.loading[static_cast<std::size_t>(slot)][static_cast<std::size_t>(startedIn)];
}

// Starting a load in any slot, a daily one included, drops the weekly report. The load is counted
// under the current mode, so its FinishSlotLoad must carry that same mode in startedIn to bring
// the count down again.
void startSlotLoad(State& s, SourceKind slot) {
    s.errorMessage.clear();
    s.weeklyReport.reset();
    s.heldExports.clear();  // the report they were asked for is gone
    ++loadsUnderWay(s, slot, s.mode);
}

// The checks of a slot; throws the message of a refusal.
void checkSlot(const CsvTable& table, SourceKind slot, ReportMode startedIn) {
    if (slot == SourceKind::roster) {
        if (!isRosterTable(table)) throw UserError(std::string(ROSTER_SLOT_MESSAGE));
        return;
    }
    if (const int line = dailyLineOf(slot); line >= 0) {
        DAILY_LINES()[static_cast<std::size_t>(line)].check(table);
        return;
    }
    WeeklyTableKind kind;
    // An after-sales call list has a check of its own, which throws on refusal, so passing it
    // settles the kind. Other weekly files are recognized from their table, and a statistics file
    // put into the details slot is then refused below.
    if (slot == SourceKind::details && startedIn == ReportMode::afterSales) {
        checkAfterSalesCallList(table);
        kind = WeeklyTableKind::details;
    } else {
        kind = recognizeWeeklyTable(table);
    }
    if (slot == SourceKind::stats && kind != WeeklyTableKind::stats) throw UserError(std::string(STATS_SLOT_MESSAGE));
    if (slot == SourceKind::details && kind != WeeklyTableKind::details) {
        throw UserError(std::string(DETAILS_SLOT_MESSAGE));
    }
}

// With both weekly tables held: the proposed week replaces both dates, and in
// delivery mode a call list that knows the new model brings its name back.
void proposeWeek(State& s, ReportMode startedIn) {
    const CsvTable* stats = s.table(SourceKind::stats).get();
    const CsvTable* details = s.table(SourceKind::details).get();
    if (!stats || !details) return;
    const auto range = proposeWeeklyRange(*stats, *details,
                                          startedIn == ReportMode::afterSales ? AFTER_SALES_VISIT_DATE_HEADER
                                                                              : DELIVERY_VISIT_DATE_HEADER);
    // Without a proposal the dates already entered stay as they are.
    if (range) {
        s.startDate = range->first;
        s.endDate = range->second;
    }
    if (startedIn == ReportMode::delivery) {
        for (const std::string& name : s.modelSuggestions()) {
            // A suggestion need only contain the proposed name, and the field receives the
            // proposed name itself, not the longer suggestion. Changing modelName inside the loop
            // leaves the list alone, since it depends only on the call list and the collator.
            if (name.find(PROPOSED_MODEL_NAME) != std::string::npos) {
                s.modelName = std::string(PROPOSED_MODEL_NAME);
                break;
            }
        }
    }
}

void finishSlotLoad(State& s, FinishSlotLoad& load, std::string& unexpectedFailure) {
    // The count goes down before anything can return or throw, so a load that is set aside,
    // unreadable or refused does not leave its slot loading forever. The test for zero covers a
    // finish without a start.
    int& loading = loadsUnderWay(s, load.slot, load.startedIn);
    if (loading > 0) --loading;
    const bool weeklySlot = load.slot == SourceKind::stats || load.slot == SourceKind::details;
    // The two weekly slots hold tables of the tool that is shown; a load that
    // began before a switch to the other weekly tool (or away) would put a
    // table of the wrong kind there, so it is set aside.
    if (weeklySlot && load.startedIn != s.mode) return;
    try {
        std::shared_ptr<const CsvTable> table = loadedTable(load, LOAD_FAILED_MESSAGE);
        // Checked before it is stored, so a refused file leaves the slot's previous table in
        // place.
        checkSlot(*table, load.slot, load.startedIn);
        storeTable(s, load.slot, std::move(table));
        // Must follow the store, because the proposal reads both tables from the state.
        if (weeklySlot) proposeWeek(s, load.startedIn);
    } catch (const std::exception& e) {
        // The exception ends here, so dispatch still returns a snapshot, now with the message to
        // show.
        s.errorMessage = failureMessage(e, LOAD_FAILED_MESSAGE, unexpectedFailure);
    }
}

void generateWeeklyReport(State& s, WorkbenchModel::Result& result) {
    const CsvTable* stats = s.table(SourceKind::stats).get();
    const CsvTable* details = s.table(SourceKind::details).get();
    // Daily mode is refused with the same message, so the choice below is between the two weekly
    // tools only.
    if (!stats || !details || !isWeeklyMode(s.mode)) {
        s.errorMessage = std::string(MISSING_WEEKLY_TABLES_MESSAGE);
        return;
    }
    s.errorMessage.clear();
    s.copyState = CopyState::idle;
    try {
        // The report and its charts are built in local variables first. If a computation throws,
        // the previous report, its id and its pictures stay as they were, and only the message and
        // the copy state have changed.
        WeeklyReport report = s.mode == ReportMode::afterSales
                                  ? computeAfterSalesWeekly(*stats, *details, s.startDate, s.endDate)
                                  : computeDeliveryWeekly(*stats, *details, s.startDate, s.endDate, s.modelName);
        RenderCharts charts;
        charts.bar = drawCategoryBarChart(report);
        // Only delivery reports have a score pie; for after-sales the pie stays unset and the
        // shell sends an image for the bar alone.
        if (report.kind == WeeklyKind::delivery) charts.pie = drawScorePieChart(report);
        // The charts must be drawn before this line, which moves the report away.
        s.weeklyReport = std::make_shared<const WeeklyReport>(std::move(report));
        // The new id ties the pictures to this report: after report 2 is generated, images that
        // return with id 1 are ignored.
        charts.reportId = ++s.weeklyReportId;
        // The document never shows the charts of an earlier report: the new
        // ones arrive with ChartImagesRendered.
        s.chartImages.reset();
        result.effects.emplace_back(ScrollIntoView{SCROLL_DELAY_MS, std::string(PREVIEW_ELEMENT_ID)});
        result.effects.emplace_back(std::move(charts));
    } catch (const std::exception& e) {
        s.errorMessage = failureMessage(e, GENERATE_FAILED_MESSAGE, result.unexpectedFailure);
    }
}

void switchMode(State& s, ReportMode mode) {
    // Choosing the current mode again must not wipe the tables and the report.
    if (mode == s.mode) return;
    s.mode = mode;
    // Both weekly tools share these slots but expect different call lists, so the tables cannot be
    // carried over. The roster, the daily tables, the report date and the model name stay, as do
    // the load counts, which late finishes still have to lower.
    storeTable(s, SourceKind::stats, nullptr);
    storeTable(s, SourceKind::details, nullptr);
    s.weeklyReport.reset();
    s.heldExports.clear();
    s.errorMessage.clear();
    s.copyState = CopyState::idle;
    s.startDate.clear();
    s.endDate.clear();
}

// The shown weekly report's pictures have not come back yet: an export now
// would lack them.
bool picturesMissing(const State& s) { return s.weeklyReportShown() && !s.chartImages; }

void copyReport(State& s, std::vector<WorkbenchEffect>& effects) {
    const ReportMarkup& shown = s.shownReport();
    // With no report shown the request passes without an effect or a message.
    if (shown.element.empty()) return;
    effects.emplace_back(CopyToClipboard{buildReportDocument(s.reportTitle(), shown.element),
                                         std::string(PREVIEW_ELEMENT_ID), "." + std::string(REPORT_ELEMENT_CLASS)});
}

void downloadReportHtml(State& s, std::vector<WorkbenchEffect>& effects) {
    const ReportMarkup& shown = s.shownReport();
    if (shown.element.empty()) return;
    // One title serves both the file name and the document, so the two agree.
    const std::string title = s.reportTitle();
    effects.emplace_back(
        SaveFile{reportFileName(title) + ".html", "text/html;charset=utf-8", buildReportDocument(title, shown.element)});
}

void exportReport(State& s, ExportKind kind, std::vector<WorkbenchEffect>& effects) {
    if (picturesMissing(s)) {
        // Requests are kept in the order they were made, repeats included, and are carried out
        // when the pictures arrive.
        s.heldExports.push_back(kind);
        return;
    }
    if (kind == ExportKind::copy) copyReport(s, effects);
    else downloadReportHtml(s, effects);
}

// The pictures of the shown report release the exports asked for meanwhile;
// those of an earlier report are dropped.
void chartImagesRendered(State& s, ChartImagesRendered& images, std::vector<WorkbenchEffect>& effects) {
    if (images.reportId != s.weeklyReportId) return;  // for an earlier report
    // Must be stored before the loop: exportReport asks picturesMissing again and would otherwise
    // put each request back into the queue.
    s.chartImages = std::make_shared<const ChartImages>(ChartImages{std::move(images.bar), std::move(images.pie)});
    // The exchange empties the queue first, so the loop walks its own list and not one that
    // exportReport may append to.
    for (ExportKind kind : std::exchange(s.heldExports, {})) exportReport(s, kind, effects);
}

}  // namespace

// ---- the model -----------------------------------------------------------------

WorkbenchModel::WorkbenchModel(const Collator& collator) : state_(std::make_unique<WorkbenchState>(collator)) {}

// Defined here because the unique_ptr can delete the state only where WorkbenchState is a complete
// type.
WorkbenchModel::~WorkbenchModel() = default;

// Runs one action to its end. The action is taken by value, so the handlers may move its texts
// out; they change the state and add effects to the result. An action added to the variant without
// a branch here fails to compile at the static_assert.
WorkbenchModel::Result WorkbenchModel::dispatch(Action action) {
    WorkbenchState& s = *state_;
    Result result;
    std::visit(
        [&](auto& a) {
            using A = std::decay_t<decltype(a)>;
            if constexpr (std::is_same_v<A, SwitchMode>) switchMode(s, a.mode);
            else if constexpr (std::is_same_v<A, StartSlotLoad>) startSlotLoad(s, a.slot);
            else if constexpr (std::is_same_v<A, FinishSlotLoad>) finishSlotLoad(s, a, result.unexpectedFailure);
            else if constexpr (std::is_same_v<A, SetReportDate>) s.reportDate = std::move(a.date);
            else if constexpr (std::is_same_v<A, SetStartDate>) s.startDate = std::move(a.date);
            else if constexpr (std::is_same_v<A, SetEndDate>) s.endDate = std::move(a.date);
            else if constexpr (std::is_same_v<A, SetModelName>) s.modelName = std::move(a.name);
            else if constexpr (std::is_same_v<A, GenerateWeeklyReport>) generateWeeklyReport(s, result);
            else if constexpr (std::is_same_v<A, ChartImagesRendered>) chartImagesRendered(s, a, result.effects);
            else if constexpr (std::is_same_v<A, CopyReport>) exportReport(s, ExportKind::copy, result.effects);
            else if constexpr (std::is_same_v<A, CopyFinished>) s.copyState = a.state;
            else if constexpr (std::is_same_v<A, DownloadReportHtml>) exportReport(s, ExportKind::save, result.effects);
            else static_assert(!sizeof(A), "every action is handled");
        },
        action);
    // Built last, so that it shows the state after the action, including any error message that a
    // handler has set.
    result.snapshot = buildWorkbenchSnapshot(s);
    return result;
}

WorkbenchSnapshot WorkbenchModel::snapshot() const { return buildWorkbenchSnapshot(*state_); }

// A view of text held by the state, not a copy: copy it before dispatching another action, as the
// page updates do.
std::string_view WorkbenchModel::reportHtml() const { return state_->shownReport().element; }

ReportMode WorkbenchModel::mode() const { return state_->mode; }

const std::string& WorkbenchModel::errorMessage() const { return state_->errorMessage; }

std::optional<DailyReport> WorkbenchModel::dailyReport() const { return state_->dailyReport(); }

const std::vector<std::string>& WorkbenchModel::people() const { return state_->people(); }

// Null until a weekly report is generated, and again after a mode switch or the start of a load.
// The state owns the report, so the pointer must not be kept across actions.
const WeeklyReport* WorkbenchModel::weeklyReport() const { return state_->weeklyReport.get(); }

// Gives a reason only when all six daily tables are held. A missing table yields "", as does a
// report that is available.
std::string WorkbenchModel::dailyUnavailableReason() const {
    const WorkbenchState& s = *state_;
    if (!s.table(SourceKind::roster)) return {};
    for (SourceKind slot : DAILY_LINE_SLOTS) {
        if (!s.table(slot)) return {};
    }
    // The date is checked before the attendance is read, because the attendance has no value for
    // an empty date.
    if (!parseCellDate(s.reportDate)) return std::string(BAD_REPORT_DATE_MESSAGE);
    if (s.attendance()->found) return {};
    return rosterLacksDateText(*s.attendance());
}

}  // namespace corvana
