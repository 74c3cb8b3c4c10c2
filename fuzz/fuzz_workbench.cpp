// libFuzzer target: the workbench driven by random sequences of actions, with
// random file bytes or small real-looking files, some of them cut or bent.
// Besides crashes and sanitizer reports it stops on broken promises:
// - after every action, and after a visit of every tool at the end, the
//   snapshot is the one a fresh model shows when it is given the same settled
//   state (tables, dates, mode, fields, weekly report, chart images, alert,
//   copy state, loads under way) with nothing computed yet: no path of
//   actions can leave a derived value behind its inputs;
// - a slot never takes a file that its checks refuse (such a load leaves the
//   card as it was);
// - every update for the page serialises to JSON that reads back, and the
//   report markup the page keeps from the updates is the one shown.
// fuzz/workbench_seeds.mjs writes the seeds that start from a shown daily
// report and a shown weekly report; it mirrors the order in which this target
// reads its input.
#include <fuzzer/FuzzedDataProvider.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "fuzz/fuzz_check.h"
#include "intake/collator.h"
#include "intake/csv_table.h"
#include "intake/decode.h"
#include "intake/recognition.h"
#include "intake/user_error.h"
#include "output/json_text.h"
#include "reports/daily/call_stats.h"
#include "test_support/fresh_snapshot.h"
#include "workbench/workbench_json.h"
#include "workbench/workbench_model.h"
#include "workbench/workbench_test_access.h"

namespace {

using namespace corvana;

using fuzzing::check;

// A small file whose headers pass the checks of `slot` (in `mode` for the
// weekly slots), as a starting point; or, not `taken`, one that every slot
// refuses.
struct Sample {
    SourceKind slot;
    ReportMode mode;
    const char* bytes;
    bool taken = true;
};

const std::array<Sample, 10> SAMPLES = {{
    {SourceKind::roster, ReportMode::daily,
     "序号,姓名,岗位,11月2日,11月3日\n1,张伟,专员,0900-1800,休\n2,李娜,专员,休,上班\n"},
    {SourceKind::dailyDelivery, ReportMode::daily,
     "订单编号,交付时间,车型,VIN,回访人,首呼时间,首呼接通情况,二呼时间（首呼未完成回访）,二呼接通情况,"
     "三呼时间（二呼未完成回访）,三呼接通情况,最终成功回访时间,Q2用户整体服务打分\n"
     "D1,2025-10-30,S1,V1,张伟,2025-11-03 09:10:00,接通并成功回访,,,,,2025-11-03 09:15:00,10\n"},
    {SourceKind::dailyAfterSales, ReportMode::daily,
     "服务中心代码,服务订单号,车辆唯一识别代码,回访人,首呼时间,首呼接通情况,二呼时间,二呼接通情况,三呼时间,"
     "三呼接通情况,四呼时间,四呼接通情况,最终成功回访时间,Q1用户整体服务打分\n"
     "SC1,SO1,V2,李娜,2025-11-03 09:00:00,未接通/通话中/拒接,2025-11-03 10:00:00,接通并成功回访,,,,,"
     "2025-11-03 10:05:00,9\n"},
    {SourceKind::dailyLowScore, ReportMode::daily,
     "工单编号,评价时间,评价分数,回访人,首呼时间,首呼接通情况,二呼时间（首呼未完成回访）,二呼接通情况\n"
     "LS-1,2025-11-02,1,张伟,2025-11-03 10:00:00,接通并成功回访,,\n"},
    {SourceKind::dailyLfp, ReportMode::daily,
     "车架号,电池包编号,回访人,首呼时间,首呼接通情况,二呼时间（首呼未完成回访）,二呼接通情况,"
     "三呼时间（二呼未完成回访）,三呼接通情况,四呼时间（三呼未完成回访）,四呼接通情况,最终成功回访时间\n"
     "V3,BP1,张伟,2025-11-03 09:00:00,接通并成功回访,,,,,,,2025-11-03 09:08:00\n"},
    {SourceKind::dailyFaultRepair, ReportMode::daily,
     "维修工单号,VIN,故障描述,回访人,首呼时间,首呼接通情况,二呼时间,二呼接通情况,三呼时间,三呼接通情况,"
     "最终成功回访时间\nFR1,V4,异响,李娜,2025-11-03 10:00:00,接通并成功回访,,,,,2025-11-03 10:05:00\n"},
    {SourceKind::stats, ReportMode::delivery, "日期,外呼量,外呼接通量\n2025-06-02,100,60\n2025-06-08,20,10\n"},
    {SourceKind::details, ReportMode::delivery,
     "订单编号,交付时间,车型,VIN,交付门店编码,实际回访时间,首呼时间,最终成功回访时间,Q2用户整体服务打分,"
     "Q12备注/其他建议意见,问题标签,用户问题分类,客服工单号(新建）,门店名称映射,大区总映射,FMC映射\n"
     "A1,2025-06-01,RQ6,V1,S1,2025-06-08,,,3,希望改进,质量问题,质量问题,T1,店,区,F\n"},
    // Attempts named by number, which no call list's check knows.
    {SourceKind::dailyDelivery, ReportMode::daily,
     "订单编号,交付时间,车型,VIN,交付门店编码,实际回访时间,首呼时间,最终成功回访时间,回访人,1呼时间,1呼接通情况,"
     "2呼时间,2呼接通情况,3呼时间,3呼接通情况\nA1,2025-11-01,RQ6,V1,S1,2025-11-03,2025-11-03 10:00,,张伟,"
     "2025-11-03 10:00,接通并成功回访,,,,\n",
     false},
    {SourceKind::roster, ReportMode::daily, "", false},
}};

constexpr std::array<SourceKind, 8> SLOTS = {SourceKind::roster, SourceKind::dailyDelivery, SourceKind::dailyAfterSales,
                                             SourceKind::dailyLowScore, SourceKind::dailyLfp, SourceKind::dailyFaultRepair,
                                             SourceKind::stats, SourceKind::details};
constexpr std::array<ReportMode, 4> MODES = {ReportMode::daily, ReportMode::delivery, ReportMode::afterSales,
                                             ReportMode::opinions};

// Byte order keeps the fuzz build free of ICU.
const FunctionCollator BYTEWISE([](std::string_view a, std::string_view b) { return a.compare(b); });

// The bytes of a load into `slot`: random bytes, the sample made for the slot
// or any sample, the samples perhaps cut short or with bytes added.
std::string fileBytes(FuzzedDataProvider& in, SourceKind slot) {
    std::string bytes;
    switch (in.ConsumeIntegralInRange(0, 2)) {
        case 0: return in.ConsumeRandomLengthString(4096);
        case 1:
            bytes = SAMPLES[in.ConsumeIntegralInRange<std::size_t>(0, SAMPLES.size() - 1)].bytes;
            break;
        default:
            for (const Sample& sample : SAMPLES) {
                if (sample.slot == slot && sample.taken) {
                    bytes = sample.bytes;
                    break;
                }
            }
    }
    if (!bytes.empty() && in.ConsumeBool()) bytes.resize(in.ConsumeIntegralInRange<std::size_t>(0, bytes.size()));
    if (in.ConsumeBool()) bytes += in.ConsumeRandomLengthString(256);
    return bytes;
}

// A file name: mostly a short one chosen by number, so that a load of a
// sample reads its input from one end only and a mutation that copies a run
// of bytes repeats the whole step.
std::string fileName(FuzzedDataProvider& in) {
    static const std::array<const char*, 4> NAMES = {"a.csv", "b.csv", "名单.csv", ""};
    return in.ConsumeBool() ? NAMES[in.ConsumeIntegralInRange<std::size_t>(0, NAMES.size() - 1)]
                            : in.ConsumeRandomLengthString(12);
}

std::string dateText(FuzzedDataProvider& in) {
    static const std::array<const char*, 6> DATES = {"2025-11-03", "2025-11-02", "2025-06-02", "2025-06-08", "", "x"};
    return in.ConsumeBool() ? DATES[in.ConsumeIntegralInRange<std::size_t>(0, DATES.size() - 1)]
                            : in.ConsumeRandomLengthString(16);
}

// The card of a slot in a snapshot, or null when the mode does not show it.
const SlotCardView* cardOf(const WorkbenchSnapshot& s, SourceKind slot) {
    for (const SlotCardView& c : s.slots) {
        if (c.slot == slot) return &c;
    }
    return nullptr;
}

// Whether a slot's checks take the file, decided apart from the model.
bool slotTakes(const std::string& bytes, const std::string& name, SourceKind slot, ReportMode mode) {
    try {
        const CsvTable table = parseCsv(decodeCsvBytes(bytes), name);
        if (slot == SourceKind::roster) return isRosterTable(table);
        if (slot == SourceKind::stats) return recognizeWeeklyTable(table) == WeeklyTableKind::stats;
        if (slot == SourceKind::details) {
            if (mode == ReportMode::afterSales) {
                checkAfterSalesCallList(table);
                return true;
            }
            return recognizeWeeklyTable(table) == WeeklyTableKind::details;
        }
        DAILY_LINES()[static_cast<std::size_t>(slot) - 1].check(table);
        return true;
    } catch (const UserError&) {
        return false;
    }
}

// The report markup in an update for the page, when it carries one.
std::optional<std::string> markupOf(const std::string& updateJson) {
    const auto update = nlohmann::json::parse(updateJson, nullptr, false);
    check(!update.is_discarded(), "an update for the page reads back as JSON");
    const auto markup = update.find("reportHtml");
    if (markup == update.end() || markup->is_null()) return std::nullopt;
    return markup->get<std::string>();
}

// The markup as the page receives it: the JSON text carries bytes that are not
// UTF-8 (which only the fuzzer's own action texts bring in) as U+FFFD.
std::string asReceived(std::string_view markup) {
    return nlohmann::json::parse(jsonText(Json(std::string(markup)))).get<std::string>();
}

// What `model` shows must be what a fresh model shows in the same settled
// state; on a difference both snapshots are printed.
void checkNothingStale(const WorkbenchModel& model, const WorkbenchSnapshot& shown) {
    const auto fresh = WorkbenchTestAccess::freshCopy(model);
    check(test_support::sameAsFresh(shown, fresh->snapshot()),
          "the snapshot is the one a fresh model shows in the same state");
    check(model.reportHtml() == fresh->reportHtml(), "the report markup is the one a fresh model shows");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The samples are what they say they are.
    for (const Sample& sample : SAMPLES) {
        if (slotTakes(sample.bytes, "sample.csv", sample.slot, sample.mode) == sample.taken) continue;
        std::fprintf(stderr, "the sample for %s is %s\n", std::string(enumName(sample.slot)).c_str(), sample.taken ? "refused" : "taken");
        check(false, "the samples are what they say they are");
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    WorkbenchModel model(BYTEWISE);
    WorkbenchSnapshot before = model.snapshot();
    WorkbenchPageUpdates updates;
    std::string pageMarkup = markupOf(updates.whole(model)).value_or("");
    long long lastReportId = 0;
    // Applies an action and checks what every action promises.
    auto apply = [&](const WorkbenchAction& action) {
        WorkbenchModel::Result result = model.dispatch(action);
        for (const WorkbenchEffect& e : result.effects) {
            if (const auto* charts = std::get_if<RenderCharts>(&e)) lastReportId = charts->reportId;
        }
        if (auto markup = markupOf(updates.after(model, WorkbenchModel::Result(result)))) pageMarkup = std::move(*markup);
        check(pageMarkup == asReceived(model.reportHtml()), "the page keeps the markup of the report shown");
        checkNothingStale(model, result.snapshot);
        return result;
    };
    for (int step = 0; step < 32 && in.remaining_bytes() > 0; ++step) {
        WorkbenchAction action;
        std::string bytes;
        const SourceKind slot = SLOTS[in.ConsumeIntegralInRange<std::size_t>(0, SLOTS.size() - 1)];
        switch (in.ConsumeIntegralInRange(0, 10)) {
            case 0: action = SwitchMode{MODES[in.ConsumeIntegralInRange<std::size_t>(0, MODES.size() - 1)]}; break;
            case 1: action = StartSlotLoad{slot}; break;
            case 2:
            case 3: {
                FinishSlotLoad load;
                load.slot = slot;
                load.startedIn = in.ConsumeBool() ? model.mode() : MODES[in.ConsumeIntegralInRange<std::size_t>(0, 3)];
                load.fileName = fileName(in);
                load.readFailed = in.ConsumeIntegralInRange(0, 19) == 0;
                bytes = fileBytes(in, slot);
                load.bytes = bytes;
                action = std::move(load);
                break;
            }
            case 4: action = SetReportDate{dateText(in)}; break;
            case 5: action = SetStartDate{dateText(in)}; break;
            case 6: action = SetEndDate{dateText(in)}; break;
            case 7: action = SetModelName{in.ConsumeRandomLengthString(8)}; break;
            case 8: action = GenerateWeeklyReport{}; break;
            case 9: action = ChartImagesRendered{lastReportId, in.ConsumeRandomLengthString(32), ""}; break;
            default: {
                const int which = in.ConsumeIntegralInRange(0, 2);
                if (which == 0) action = CopyReport{};
                else if (which == 1) action = CopyFinished{in.ConsumeBool() ? CopyState::done : CopyState::fallback};
                else action = DownloadReportHtml{};
            }
        }
        const auto* load = std::get_if<FinishSlotLoad>(&action);
        const bool loading = load != nullptr;
        const ReportMode startedIn = loading ? load->startedIn : model.mode();
        const std::string fileName = loading ? load->fileName : std::string();
        const bool readFailed = loading && load->readFailed;

        const WorkbenchModel::Result result = apply(action);
        const WorkbenchSnapshot& after = result.snapshot;
        const SlotCardView* was = cardOf(before, slot);
        const SlotCardView* now = cardOf(after, slot);
        if (loading && was && now && before.mode == after.mode) {
            // A file that could not be read, or that the slot's checks refuse,
            // leaves the card as it was. (The alert alone does not tell: it may
            // still show the refusal of an earlier, overlapping load.)
            if (readFailed || !slotTakes(bytes, fileName, slot, startedIn)) {
                check(now->ready == was->ready && now->fileName == was->fileName && now->rowCount == was->rowCount,
                      "a refused file leaves its card as it was");
            }
        }
        before = after;
    }
    // A value left behind while its tool was not shown shows once the tool
    // is: visit every tool at the end.
    for (const ReportMode mode : MODES) apply(SwitchMode{mode});
    return 0;
}
