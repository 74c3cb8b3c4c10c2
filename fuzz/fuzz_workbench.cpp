// libFuzzer target: the workbench driven by random sequences of actions, with
// random file bytes or small real-looking files, some of them cut or bent.
// Besides crashes and sanitizer reports it stops on broken promises: a slot
// never takes a file that its checks refuse (such a load leaves the card as it
// was), and every snapshot and effect list serialises to JSON that reads back.
#include <fuzzer/FuzzedDataProvider.h>

#include <array>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>

#include "intake/csv_table.h"
#include "intake/decode.h"
#include "intake/recognition.h"
#include "intake/user_error.h"
#include "reports/daily/call_stats.h"
#include "intake/collator.h"
#include "workbench/workbench_json.h"
#include "workbench/workbench_model.h"

namespace {

using namespace corvana;

void check(bool condition) {
    if (!condition) std::abort();
}

// Small files whose headers pass the slots' checks, as starting points.
const std::array<std::string, 6> SAMPLES = {
    "序号,姓名,岗位,11月2日,11月3日\n1,张伟,专员,0900-1800,休\n2,李娜,专员,休,上班\n",
    "订单编号,交付时间,车型,VIN,交付门店编码,实际回访时间,首呼时间,最终成功回访时间,回访人,1呼时间,1呼接通情况,"
    "2呼时间,2呼接通情况,3呼时间,3呼接通情况\nA1,2025-11-01,RQ6,V1,S1,2025-11-03,2025-11-03 10:00,,张伟,"
    "2025-11-03 10:00,接通并成功回访,,,,\n",
    "工单编号,评价时间,评价分数,回访人,首呼时间,首呼接通情况,二呼时间（首呼未完成回访）,二呼接通情况\n"
    "LS-1,2025-11-02,1,张伟,2025-11-03 10:00:00,接通并成功回访,,\n",
    "日期,外呼量,外呼接通量\n2025-06-02,100,60\n2025-06-08,20,10\n",
    "订单编号,交付时间,车型,VIN,交付门店编码,实际回访时间,首呼时间,最终成功回访时间,Q2用户整体服务打分,"
    "Q12备注/其他建议意见,问题标签,用户问题分类,客服工单号(新建）,门店名称映射,大区总映射,FMC映射\n"
    "A1,2025-06-01,RQ6,V1,S1,2025-06-08,,,3,希望改进,质量问题,质量问题,T1,店,区,F\n",
    "",
};

constexpr std::array<SourceKind, 8> SLOTS = {SourceKind::roster, SourceKind::dailyDelivery, SourceKind::dailyAfterSales,
                                             SourceKind::dailyLowScore, SourceKind::dailyLfp, SourceKind::dailyFaultRepair,
                                             SourceKind::stats, SourceKind::details};
constexpr std::array<ReportMode, 4> MODES = {ReportMode::daily, ReportMode::delivery, ReportMode::afterSales,
                                             ReportMode::opinions};

// Byte order keeps the fuzz build free of ICU.
const FunctionCollator BYTEWISE([](std::string_view a, std::string_view b) { return a.compare(b); });

std::string fileBytes(FuzzedDataProvider& in) {
    if (in.ConsumeBool()) return in.ConsumeRandomLengthString(4096);
    std::string bytes = SAMPLES[in.ConsumeIntegralInRange<std::size_t>(0, SAMPLES.size() - 1)];
    if (!bytes.empty() && in.ConsumeBool()) bytes.resize(in.ConsumeIntegralInRange<std::size_t>(0, bytes.size()));
    if (in.ConsumeBool()) bytes += in.ConsumeRandomLengthString(256);
    return bytes;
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    WorkbenchModel model(BYTEWISE);
    WorkbenchSnapshot before = model.snapshot();
    long long lastReportId = 0;
    for (int step = 0; step < 24 && in.remaining_bytes() > 0; ++step) {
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
                load.fileName = in.ConsumeRandomLengthString(12);
                load.readFailed = in.ConsumeProbability<double>() < 0.05;
                bytes = fileBytes(in);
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

        const DispatchResult result = model.dispatch(action);
        for (const WorkbenchEffect& e : result.effects) {
            if (const auto* charts = std::get_if<RenderCharts>(&e)) lastReportId = charts->reportId;
        }
        check(!nlohmann::json::parse(dispatchResultToJson(result)).is_discarded());

        const WorkbenchSnapshot& after = result.snapshot;
        const SlotCardView* was = cardOf(before, slot);
        const SlotCardView* now = cardOf(after, slot);
        if (loading && was && now && before.mode == after.mode) {
            // A file that could not be read, or that the slot's checks refuse,
            // leaves the card as it was. (The alert alone does not tell: it may
            // still show the refusal of an earlier, overlapping load.)
            if (readFailed || !slotTakes(bytes, fileName, slot, startedIn)) {
                check(now->ready == was->ready && now->fileName == was->fileName && now->rowCount == was->rowCount);
            }
        }
        before = after;
    }
    return 0;
}
