// WorkbenchModel: the actions of the workbench and the upkeep of the values
// derived from its state. The snapshot is drawn in workbench_view.cpp.
#include "workbench/workbench_model.h"

#include <exception>
#include <type_traits>
#include <utility>

#include "intake/dates.h"
#include "intake/file_bytes.h"
#include "intake/recognition.h"
#include "intake/user_error.h"
#include "output/report_document.h"
#include "reports/daily/daily_document.h"
#include "reports/report_titles.h"
#include "reports/weekly/chart_drawing.h"
#include "reports/weekly/weekly_document.h"
#include "reports/weekly/weekly_figures.h"
#include "workbench/workbench_state.h"

namespace corvana {
namespace {

constexpr std::string_view LOAD_FAILED_MESSAGE = "文件读取失败";
constexpr std::string_view GENERATE_FAILED_MESSAGE = "报告生成失败";
constexpr std::string_view MISSING_WEEKLY_TABLES_MESSAGE = "请先上传数据统计CSV和回访清单CSV";
constexpr std::string_view BAD_REPORT_DATE_MESSAGE = "请选择正确的日报日期";
constexpr std::string_view PROPOSED_MODEL = "RQ6";
constexpr std::string_view PREVIEW_ELEMENT_ID = "report-preview";
constexpr int SCROLL_DELAY_MS = 80;

constexpr std::array<SourceKind, 5> DAILY_LINE_SLOTS = {SourceKind::dailyDelivery, SourceKind::dailyAfterSales,
                                                       SourceKind::dailyLowScore, SourceKind::dailyLfp,
                                                       SourceKind::dailyFaultRepair};

// The business line (index into DAILY_LINES) that a slot holds, or -1.
int dailyLineOf(SourceKind slot) {
    for (std::size_t i = 0; i < DAILY_LINE_SLOTS.size(); ++i) {
        if (DAILY_LINE_SLOTS[i] == slot) return static_cast<int>(i);
    }
    return -1;
}

bool isWeeklyMode(ReportMode mode) { return mode == ReportMode::delivery || mode == ReportMode::afterSales; }

// The message of a failure: its own, or the fallback when it carries none.
std::string messageOr(const std::exception& e, std::string_view fallback) {
    const std::string message = e.what();
    return message.empty() ? std::string(fallback) : message;
}

}  // namespace

ReadTable parseFileBytes(std::string&& bytes, std::string_view fileName) {
    try {
        return {std::make_shared<const CsvTable>(parseCsvFile(TextBuffer(std::move(bytes)), fileName)), {}};
    } catch (const UserError& e) {
        return {nullptr, e.what()};
    } catch (const std::exception&) {
        return {nullptr, {}};
    }
}

// ---- derived values ----------------------------------------------------------

void WorkbenchState::refreshDerived() {
    const CsvTable* roster = table(SourceKind::roster).get();
    if (people.stale) {
        people.value = roster ? rosterNames(*roster) : std::vector<std::string>{};
        people.stale = false;
        ++counts.people;
        for (auto& line : lineReports) line.stale = true;
    }
    if (attendance.stale) {
        attendance.value.reset();
        if (roster && !reportDate.empty()) attendance.value = lookupAttendance(*roster, reportDate);
        attendance.stale = false;
        ++counts.attendance;
        dailyMarkup.stale = true;
    }
    for (std::size_t i = 0; i < lineReports.size(); ++i) {
        auto& line = lineReports[i];
        if (!line.stale) continue;
        line.value.reset();
        const CsvTable* calls = table(DAILY_LINE_SLOTS[i]).get();
        if (calls && !reportDate.empty()) {
            try {
                line.value = buildDailyLineReport(DAILY_LINES()[i], *calls, reportDate, people.value);
            } catch (const UserError&) {
                // An unreadable date: the line has no figures (the date field never gives one).
            }
            ++counts.lineReports;
        }
        line.stale = false;
        dailyMarkup.stale = true;
    }
    if (modelSuggestions.stale) {
        const CsvTable* details = table(SourceKind::details).get();
        modelSuggestions.value = details ? listModelNames(*details, collator) : std::vector<std::string>{};
        modelSuggestions.stale = false;
        ++counts.modelSuggestions;
    }
    if (dailyMarkup.stale) {
        dailyMarkup.value = {};
        if (dailyReportShown()) {
            dailyMarkup.value.element = renderDailyReport(*dailyReport());
            dailyMarkup.value.document = buildReportDocument(dailyTitle(), dailyMarkup.value.element);
            ++counts.dailyDocument;
        }
        dailyMarkup.stale = false;
    }
    if (weeklyMarkup.stale) {
        weeklyMarkup.value = {};
        if (weeklyReport) {
            weeklyMarkup.value.element = WeeklyReportDocument{*weeklyReport, barChartImage, pieChartImage}.html();
            weeklyMarkup.value.document = buildReportDocument(weeklyReport->title, weeklyMarkup.value.element);
            ++counts.weeklyDocument;
        }
        weeklyMarkup.stale = false;
    }
}

std::optional<DailyReport> WorkbenchState::dailyReport() const {
    if (!attendance.value) return std::nullopt;
    DailyReport report{reportDate, *attendance.value, {}, static_cast<long long>(people.value.size())};
    for (std::size_t i = 0; i < lineReports.size(); ++i) {
        if (!lineReports[i].value) return std::nullopt;
        report.lines[i] = *lineReports[i].value;
    }
    return report;
}

bool WorkbenchState::dailyReportShown() const {
    if (mode != ReportMode::daily) return false;
    if (!attendance.value || !attendance.value->found) return false;
    for (const auto& line : lineReports) {
        if (!line.value) return false;
    }
    return true;
}

bool WorkbenchState::weeklyReportShown() const { return isWeeklyMode(mode) && weeklyReport.has_value(); }

std::string WorkbenchState::dailyTitle() const {
    return reportDate.empty() ? std::string("每日回访日报") : dailyReportTitle(reportDate);
}

std::string WorkbenchState::reportTitle() const {
    if (mode == ReportMode::daily) return dailyTitle();
    return weeklyReport ? weeklyReport->title : std::string("回访简报");
}

const ReportMarkup& WorkbenchState::shownReport() const {
    static const ReportMarkup NONE;
    if (dailyReportShown()) return dailyMarkup.value;
    if (weeklyReportShown()) return weeklyMarkup.value;
    return NONE;
}

// ---- actions -----------------------------------------------------------------

namespace {

using State = WorkbenchState;

// Replaces a slot's table and marks what depends on it.
void storeTable(State& s, SourceKind slot, std::shared_ptr<const CsvTable> table) {
    auto& held = s.tables[static_cast<std::size_t>(slot)];
    if (held == table) return;  // an empty slot emptied again
    held = std::move(table);
    if (slot == SourceKind::roster) {
        s.people.stale = true;
        s.attendance.stale = true;
    } else if (const int line = dailyLineOf(slot); line >= 0) {
        s.lineReports[static_cast<std::size_t>(line)].stale = true;
    } else if (slot == SourceKind::details) {
        s.modelSuggestions.stale = true;
    }
}

void dropWeeklyReport(State& s) {
    if (!s.weeklyReport) return;
    s.weeklyReport.reset();
    s.weeklyMarkup.stale = true;
}

void startSlotLoad(State& s, SourceKind slot) {
    s.errorMessage.clear();
    dropWeeklyReport(s);
    ++s.loading[static_cast<std::size_t>(slot)];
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
    if (range) {
        s.startDate = range->first;
        s.endDate = range->second;
    }
    if (startedIn == ReportMode::delivery) {
        s.refreshDerived();  // the suggestions of the new call list
        for (const std::string& name : s.modelSuggestions.value) {
            if (name.find(PROPOSED_MODEL) != std::string::npos) {
                s.modelName = std::string(PROPOSED_MODEL);
                break;
            }
        }
    }
}

void finishSlotLoad(State& s, FinishSlotLoad& load) {
    int& loading = s.loading[static_cast<std::size_t>(load.slot)];
    if (loading > 0) --loading;
    const bool weeklySlot = load.slot == SourceKind::stats || load.slot == SourceKind::details;
    // The two weekly slots hold tables of the tool that is shown; a load that
    // began before a switch to the other weekly tool (or away) would put a
    // table of the wrong kind there, so it is set aside.
    if (weeklySlot && load.startedIn != s.mode) return;
    try {
        if (load.readFailed) throw UserError(std::string(LOAD_FAILED_MESSAGE));
        ReadTable read = load.preRead ? std::move(*load.preRead) : parseFileBytes(std::move(load.bytes), load.fileName);
        if (!read.table) throw UserError(read.error.empty() ? std::string(LOAD_FAILED_MESSAGE) : read.error);
        checkSlot(*read.table, load.slot, load.startedIn);
        storeTable(s, load.slot, std::move(read.table));
        if (weeklySlot) proposeWeek(s, load.startedIn);
    } catch (const std::exception& e) {
        s.errorMessage = messageOr(e, LOAD_FAILED_MESSAGE);
    }
}

void generateWeeklyReport(State& s, std::vector<WorkbenchEffect>& effects) {
    const CsvTable* stats = s.table(SourceKind::stats).get();
    const CsvTable* details = s.table(SourceKind::details).get();
    if (!stats || !details || !isWeeklyMode(s.mode)) {
        s.errorMessage = std::string(MISSING_WEEKLY_TABLES_MESSAGE);
        return;
    }
    s.errorMessage.clear();
    s.copyState = CopyState::idle;
    try {
        WeeklyReport report = s.mode == ReportMode::afterSales
                                  ? computeAfterSalesWeekly(*stats, *details, s.startDate, s.endDate)
                                  : computeDeliveryWeekly(*stats, *details, s.startDate, s.endDate, s.modelName);
        RenderCharts charts;
        charts.bar = drawCategoryBarChart(report);
        if (report.kind == WeeklyKind::delivery) charts.pie = drawScorePieChart(report);
        s.weeklyReport = std::move(report);
        charts.reportId = ++s.weeklyReportId;
        // The document never shows the charts of an earlier report: the new
        // ones arrive with ChartImagesRendered.
        s.barChartImage.clear();
        s.pieChartImage.clear();
        s.weeklyMarkup.stale = true;
        effects.emplace_back(ScrollIntoView{SCROLL_DELAY_MS, std::string(PREVIEW_ELEMENT_ID)});
        effects.emplace_back(std::move(charts));
    } catch (const std::exception& e) {
        s.errorMessage = messageOr(e, GENERATE_FAILED_MESSAGE);
    }
}

void switchMode(State& s, ReportMode mode) {
    if (mode == s.mode) return;
    s.mode = mode;
    storeTable(s, SourceKind::stats, nullptr);
    storeTable(s, SourceKind::details, nullptr);
    dropWeeklyReport(s);
    s.errorMessage.clear();
    s.copyState = CopyState::idle;
    s.startDate.clear();
    s.endDate.clear();
}

void setReportDate(State& s, SetReportDate& a) {
    if (a.date == s.reportDate) return;
    s.reportDate.swap(a.date);
    s.attendance.stale = true;
    for (auto& line : s.lineReports) line.stale = true;
    s.dailyMarkup.stale = true;  // the title follows the date
}

void chartImagesRendered(State& s, ChartImagesRendered& images) {
    if (images.reportId != s.weeklyReportId) return;  // for an earlier report
    s.barChartImage = std::move(images.bar);
    s.pieChartImage = std::move(images.pie);
    s.weeklyMarkup.stale = true;
}

void copyReport(State& s, std::vector<WorkbenchEffect>& effects) {
    const ReportMarkup& shown = s.shownReport();
    if (shown.element.empty()) return;
    effects.emplace_back(CopyToClipboard{shown.document, std::string(PREVIEW_ELEMENT_ID)});
}

void downloadReportHtml(State& s, std::vector<WorkbenchEffect>& effects) {
    const ReportMarkup& shown = s.shownReport();
    if (shown.element.empty()) return;
    effects.emplace_back(SaveFile{reportFileName(s.reportTitle()) + ".html", "text/html;charset=utf-8", shown.document});
}

}  // namespace

// ---- the model -----------------------------------------------------------------

WorkbenchModel::WorkbenchModel(const Collator& collator) : state_(std::make_unique<WorkbenchState>(collator)) {
    state_->refreshDerived();
}

WorkbenchModel::~WorkbenchModel() = default;

DispatchResult WorkbenchModel::dispatch(WorkbenchAction action) {
    WorkbenchState& s = *state_;
    DispatchResult result;
    std::visit(
        [&](auto& a) {
            using A = std::decay_t<decltype(a)>;
            if constexpr (std::is_same_v<A, SwitchMode>) switchMode(s, a.mode);
            else if constexpr (std::is_same_v<A, StartSlotLoad>) startSlotLoad(s, a.slot);
            else if constexpr (std::is_same_v<A, FinishSlotLoad>) finishSlotLoad(s, a);
            else if constexpr (std::is_same_v<A, SetReportDate>) setReportDate(s, a);
            else if constexpr (std::is_same_v<A, SetStartDate>) s.startDate = std::move(a.date);
            else if constexpr (std::is_same_v<A, SetEndDate>) s.endDate = std::move(a.date);
            else if constexpr (std::is_same_v<A, SetModelName>) s.modelName = std::move(a.name);
            else if constexpr (std::is_same_v<A, GenerateWeeklyReport>) generateWeeklyReport(s, result.effects);
            else if constexpr (std::is_same_v<A, ChartImagesRendered>) chartImagesRendered(s, a);
            else if constexpr (std::is_same_v<A, CopyReport>) copyReport(s, result.effects);
            else if constexpr (std::is_same_v<A, CopyFinished>) s.copyState = a.state;
            else if constexpr (std::is_same_v<A, DownloadReportHtml>) downloadReportHtml(s, result.effects);
            else static_assert(!sizeof(A), "every action is handled");
        },
        action);
    s.refreshDerived();
    result.snapshot = buildSnapshot(s);
    return result;
}

WorkbenchSnapshot WorkbenchModel::snapshot() const { return buildSnapshot(*state_); }

ReportMode WorkbenchModel::mode() const { return state_->mode; }

const std::string& WorkbenchModel::errorMessage() const { return state_->errorMessage; }

std::optional<DailyReport> WorkbenchModel::dailyReport() const { return state_->dailyReport(); }

const std::vector<std::string>& WorkbenchModel::people() const { return state_->people.value; }

const WeeklyReport* WorkbenchModel::weeklyReport() const {
    return state_->weeklyReport ? &*state_->weeklyReport : nullptr;
}

std::string WorkbenchModel::dailyUnavailableReason() const {
    const WorkbenchState& s = *state_;
    if (!s.table(SourceKind::roster)) return {};
    for (SourceKind slot : DAILY_LINE_SLOTS) {
        if (!s.table(slot)) return {};
    }
    if (!parseCellDate(s.reportDate)) return std::string(BAD_REPORT_DATE_MESSAGE);
    if (s.attendance.value->found) return {};
    return rosterLacksDateText(*s.attendance.value);
}

const RecomputeCounts& WorkbenchModel::recomputeCounts() const { return state_->counts; }

}  // namespace corvana
