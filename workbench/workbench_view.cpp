// The snapshot of the workbench: every text, value and flag that the screen
// shows, drawn from the model's state. Texts that depend on the mode or the
// state are spelled here and nowhere else; the frame's fixed texts belong to
// the page's views.
#include <algorithm>
#include <array>
#include <string_view>

#include "output/number_format.h"
#include "output/report_document.h"
#include "reports/weekly/weekly_document.h"
#include "workbench/workbench_state.h"

namespace corvana {
namespace {

// Settings for the delivery mode copy at most this many suggested names, taken from the front of
// the list: 200 suggestions yield the first 80, while 12 yield all 12.
constexpr std::size_t MODEL_SUGGESTION_LIMIT = 80;

// The views refer to string literals, which live for the whole program, so the tables can be
// constexpr without owning any text.
struct SlotText {
    SourceKind slot;
    std::string_view title;
    std::string_view hint;
};

// Row order is card order on the screen. Keep the size equal to the number of rows: a larger size
// still compiles, but the extra value-initialised row would become a card with blank texts.
constexpr std::array<SlotText, 6> DAILY_SLOTS = {{
    {SourceKind::roster, "满意度回访班表", "B列为姓名，日期列填写班次或休班"},
    {SourceKind::dailyDelivery, "交付T+7回访清单", "包含三次呼叫时间、接通情况和最终成功回访时间"},
    {SourceKind::dailyAfterSales, "售后T+7回访清单", "包含四次呼叫时间、接通情况和最终成功回访时间"},
    {SourceKind::dailyLowScore, "随手评低分明细", "包含首呼、二呼时间和对应接通情况"},
    {SourceKind::dailyLfp, "LFP电池专项回访清单", "包含四次呼叫时间、接通情况和最终成功回访时间"},
    {SourceKind::dailyFaultRepair, "故障维修回访清单", "包含三次呼叫时间、接通情况和最终成功回访时间"},
}};

// These two slots are also the ones settingsOf requires before it enables the generate button.
constexpr std::array<SlotText, 2> DELIVERY_SLOTS = {{
    {SourceKind::stats, "交付数据统计表", "包含日期、外呼量、外呼接通量"},
    {SourceKind::details, "交付T+7回访清单", "包含订单、车型、评分和问题字段"},
}};

constexpr std::array<SlotText, 2> AFTER_SALES_SLOTS = {{
    {SourceKind::stats, "售后数据统计表", "包含日期、外呼量、外呼接通量"},
    {SourceKind::details, "售后T+7回访清单", "包含服务订单、Q1评分、Q9备注和问题标签"},
}};

constexpr std::string_view BROWSER_ONLY_NOTE = "数据仅在当前浏览器处理，不调用AI。";

HeroView heroOf(ReportMode mode) {
    switch (mode) {
        case ReportMode::delivery:
            return {"把两份CSV，变成一份", "交付周报",
                    "固定统计口径，自动生成表格和PNG图表。" + std::string(BROWSER_ONLY_NOTE)};
        case ReportMode::afterSales:
            return {"把两份CSV，变成一份", "售后周报",
                    "固定售后统计口径，按七类标准自动归类问题并生成投诉、咨询明细。" + std::string(BROWSER_ONLY_NOTE)};
        // Daily mode lands here. Opinions would too, but buildWorkbenchSnapshot returns before
        // asking for a hero in that mode.
        default:
            return {"选中一个日期，自动识别", "回访日报",
                    "上传班表及各专项清单，自动计算当日在班、外呼、接通、个人及MTD数据；其余日报模块按模板预留。" +
                        std::string(BROWSER_ONLY_NOTE)};
    }
}

// N is deduced from the table, so the six daily rows and the two weekly rows go through the same
// code.
template <std::size_t N>
std::vector<SlotCardView> slotCards(const WorkbenchState& s, const std::array<SlotText, N>& texts) {
    std::vector<SlotCardView> cards;
    for (const SlotText& t : texts) {
        SlotCardView card;
        card.slot = t.slot;
        card.title = t.title;
        card.hint = t.hint;
        // Loading is read separately from the table below, so neither flag is derived from the
        // other.
        card.loading = s.slotLoading(t.slot);
        if (const auto& table = s.table(t.slot)) {
            card.ready = true;
            card.fileName = table->fileName();
            card.rowCount = groupThousands(static_cast<double>(table->rowCount()));
            card.icon = "✓";
            // Built from the two fields set just above, so those must come first: "a.csv" with the
            // row text "35" gives "a.csv · 35行".
            card.detail = card.fileName + " · " + card.rowCount + "行";
            card.buttonText = "重新选择";
        } else {
            card.icon = "CSV";
            card.detail = card.hint;
            card.buttonText = "选择文件";
        }
        cards.push_back(std::move(card));
    }
    return cards;
}

std::vector<SlotCardView> slotsOf(const WorkbenchState& s) {
    switch (s.mode) {
        case ReportMode::daily: return slotCards(s, DAILY_SLOTS);
        case ReportMode::delivery: return slotCards(s, DELIVERY_SLOTS);
        case ReportMode::afterSales: return slotCards(s, AFTER_SALES_SLOTS);
        // Listed instead of using a default, so that compilers which check enum switches can point
        // out a newly added mode.
        case ReportMode::opinions: break;
    }
    return {};
}

// A separator goes in only once some text exists, so "A" and "B" with "、" give "A、B", one name
// stands alone and an empty list gives an empty string.
std::string joined(const std::vector<std::string>& names, std::string_view separator) {
    std::string out;
    for (const std::string& n : names) {
        if (!out.empty()) out += separator;
        out += n;
    }
    return out;
}

// A found date shows the headcount and names, with a substitute text if there are no names.
// Otherwise the waiting texts appear, and an attendance result that lacks the date replaces only
// the detail line.
AttendanceView attendanceOf(const WorkbenchState& s) {
    const auto& attendance = s.attendance();
    if (attendance && attendance->found) {
        return {true, "已识别当日班次", std::to_string(attendance->count) + "人在班",
                attendance->names.empty() ? std::string("当日无人排班") : joined(attendance->names, "、")};
    }
    AttendanceView view{false, "等待选择班表内日期", "—", "六份数据上传完成后自动生成日报"};
    if (attendance) view.detail = rosterLacksDateText(*attendance);  // a roster and a date are set
    return view;
}

// Fills either the daily or the weekly part, never both; the daily branch returns before any
// weekly field is touched.
SettingsView settingsOf(const WorkbenchState& s) {
    SettingsView view;
    if (s.mode == ReportMode::daily) {
        view.title = "选择日报日期";
        view.subtitle = "系统将匹配班表中的月日列";
        view.daily = DailySettingsView{s.reportDate, attendanceOf(s)};
        return view;
    }
    view.title = "设置周报范围";
    view.subtitle = "日期含开始与结束当天";
    WeeklySettingsView weekly;
    weekly.startDate = s.startDate;
    weekly.endDate = s.endDate;
    if (s.mode == ReportMode::delivery) {
        const auto& names = s.modelSuggestions();
        // Clamping to the list's size keeps the end iterator within range; an empty list gives an
        // empty range.
        const auto end = names.begin() + static_cast<std::ptrdiff_t>(std::min(names.size(), MODEL_SUGGESTION_LIMIT));
        weekly.model = ModelFieldView{s.modelName, "例如 " + std::string(PROPOSED_MODEL_NAME),
                                      std::vector<std::string>(names.begin(), end)};
    }
    weekly.generate.label = std::string("生成完整") + (s.mode == ReportMode::afterSales ? "售后" : "交付") + "周报";
    weekly.generate.arrow = "→";
    // Both tables must be present. The dates and the model name play no part in this flag.
    weekly.generate.enabled = s.table(SourceKind::stats) && s.table(SourceKind::details);
    view.weekly = std::move(weekly);
    return view;
}

EmptyStateView emptyStateOf(ReportMode mode) {
    if (mode == ReportMode::daily) {
        return {"等待班表和日期", "识别成功后，将自动展示完整日报模板。",
                {{"1", " 校验字段"}, {"2", " 识别班次"}, {"3", " 生成飞书日报"}}};
    }
    return {"等待本次数据", "上传两份CSV后，系统会自动识别最新完整周并填写日期。",
            {{"1", " 校验字段"}, {"2", " 计算口径"}, {"3", " 生成飞书周报"}}};
}

DashboardView dashboardOf(const WeeklyReport& report) {
    DashboardView view{"统计概览", "实时数据概览", {}};
    // The reference is non-const because the three texts are moved out of each card, which must
    // not be read again afterwards.
    for (DashboardCard& card : WeeklyDashboard::of(report).cards) {
        view.cards.push_back({std::move(card.label), std::move(card.figure), std::move(card.note), card.alert});
    }
    return view;
}

PreviewView previewOf(const WorkbenchState& s, const ReportMarkup& shown) {
    PreviewView view;
    view.kicker = "飞书粘贴预览";
    view.title = s.reportTitle();
    view.subtitle = s.mode == ReportMode::daily ? "五类业务的当日、坐席和MTD数据已按固定口径生成。"
                                                : "表格与图片均已生成，可直接复制。";
    view.downloadText = "下载HTML";
    // Only a completed copy changes the button. The fallback state keeps the ordinary label and
    // adds the notice asking for a manual copy.
    view.copyText = s.copyState == CopyState::done ? "已复制，去飞书粘贴" : "复制到飞书";
    if (s.copyState == CopyState::fallback) view.fallbackNotice = "浏览器未授权剪贴板，请手动全选下方报告复制。";
    // Derived from the title, which therefore has to be set before this line.
    view.fileName = reportFileName(view.title) + ".html";
    view.elementId = PREVIEW_ELEMENT_ID;
    view.reportRevision = shown.revision;
    return view;
}

}  // namespace

// A namespace-scope const has internal linkage unless an extern declaration precedes it, so other
// source files can link to this one only through such a declaration.
const std::string_view WORKBENCH_FAILURE_TEXT = "处理失败，请重试";

// A header of "3月5日" gives "班表中未找到3月5日"; an empty header falls back to "该日期". The caller must
// already know that the date is absent, since found is not checked here.
std::string rosterLacksDateText(const Attendance& attendance) {
    return "班表中未找到" + (attendance.dateHeader.empty() ? std::string("该日期") : attendance.dateHeader);
}

// Opinions mode gets a snapshot with nothing but the mode set. Other modes always get hero, slots,
// settings and alert, then either the empty state or the preview, depending on whether the shown
// report has any markup.
WorkbenchSnapshot buildWorkbenchSnapshot(const WorkbenchState& s) {
    WorkbenchSnapshot snap;
    snap.mode = s.mode;
    if (s.mode == ReportMode::opinions) return snap;  // another screen takes over
    snap.hero = heroOf(s.mode);
    snap.slots = slotsOf(s);
    snap.settings = settingsOf(s);
    snap.alert = s.errorMessage;
    // Fetched once and handed to previewOf, so the emptiness test and the preview's revision refer
    // to the same markup.
    const ReportMarkup& shown = s.shownReport();
    if (shown.element.empty()) {
        snap.emptyState = emptyStateOf(s.mode);
    } else {
        // The check must come before weeklyReport is dereferenced. When it fails, the preview
        // appears without a dashboard.
        if (s.weeklyReportShown()) snap.dashboard = dashboardOf(*s.weeklyReport);
        snap.preview = previewOf(s, shown);
    }
    return snap;
}

}  // namespace corvana
