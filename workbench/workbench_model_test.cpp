// The workbench's behaviour, action by action: what each action changes,
// what the snapshot shows and which effects the shell is asked to perform.
#include "workbench/workbench_model.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "intake/collator.h"
#include "output/message_json.h"
#include "test_support/read_file.h"
#include "workbench/workbench_json.h"
#include "workbench/workbench_test_access.h"

namespace corvana {
namespace {

// Takes a path below testdata with its folder, such as "daily/roster.csv"; CORVANA_SOURCE_DIR
// comes from the build. The text is handed to the model as raw bytes, so each test goes through
// the same parsing as a picked file.
std::string readFixture(const std::string& relative) {
    return test_support::readFile(std::string(CORVANA_SOURCE_DIR) + "/testdata/" + relative);
}

const Collator& zhCn() {
    // One collator is built at the first call and shared by the tests that use it. Being static,
    // it is still there when each Workbench is destroyed, which the model needs because its
    // constructor asks for a collator that outlives it.
    static const std::unique_ptr<Collator> collator = makeZhCnCollator();
    return *collator;
}

// The order carries meaning. The DailyOrder cases name these files by index, 0 for the roster up
// to 5 for fault repair, and the start test expects the cards on the empty screen in just this
// order. Moving an entry changes both.
const std::vector<std::pair<SourceKind, std::string>> DAILY_FILES = {
    {SourceKind::roster, "daily/roster.csv"},
    {SourceKind::dailyDelivery, "daily/delivery.csv"},
    {SourceKind::dailyAfterSales, "daily/after_sales.csv"},
    {SourceKind::dailyLowScore, "daily/low_score.csv"},
    {SourceKind::dailyLfp, "daily/lfp.csv"},
    {SourceKind::dailyFaultRepair, "daily/fault_repair.csv"},
};

// The pair of tables behind one weekly report. Both weekly tools load them into the same two
// slots, stats and details, so a pair belongs with its mode and has to be loaded after the switch
// to it.
struct WeeklyFiles {
    std::string stats;
    std::string details;
};
const WeeklyFiles DELIVERY = {"weekly/cli_delivery_stats.csv", "weekly/cli_delivery_details.csv"};
const WeeklyFiles AFTER_SALES = {"weekly/cli_after_sales_stats.csv", "weekly/cli_after_sales_details.csv"};

// A workbench driven as the page drives it.
class Workbench {
public:
    Workbench() : model_(zhCn()) {}

    // The result replaces last_, and snap(), effects(), weekly(), attendance() and card() all read
    // from there. A reference to the snapshot object itself then shows the new state, but a
    // reference to an effect or a card inside it dies with the next dispatch, so values needed
    // later are copied out first.
    WorkbenchModel::Result& dispatch(WorkbenchAction action) {
        last_ = model_.dispatch(std::move(action));
        return last_;
    }
    // A pick in a slot's chooser: the load starts in the current mode and
    // finishes with the file's bytes.
    WorkbenchModel::Result& loadBytes(SourceKind slot, std::string bytes, const std::string& fileName) {
        // The mode travels with the load because a switch can come between start and finish. The
        // model compares it with the tool then shown to decide whether a weekly file still belongs
        // there.
        const ReportMode startedIn = model_.mode();
        dispatch(StartSlotLoad{slot});
        FinishSlotLoad load;
        load.slot = slot;
        load.startedIn = startedIn;
        load.fileName = fileName;
        load.bytes = std::move(bytes);
        return dispatch(std::move(load));
    }
    WorkbenchModel::Result& load(SourceKind slot, const std::string& fixture) {
        // The file name shown on the card is the part behind the first slash: "daily/roster.csv"
        // gives "roster.csv". Without a slash, find gives npos, adding 1 wraps to 0 and the whole
        // string is kept.
        return loadBytes(slot, readFixture(fixture), fixture.substr(fixture.find('/') + 1));
    }
    // Leaves the report date unset, so no report is shown yet. A test that wants one dispatches
    // SetReportDate as well, before or after this call.
    void loadDaily() {
        for (const auto& [slot, file] : DAILY_FILES) load(slot, file);
    }
    void loadWeekly(ReportMode mode, const WeeklyFiles& files) {
        // The switch has to come first: the two weekly tools share their slots, and changing
        // between them empties what was loaded. With both tables in, the second load also proposes
        // the dates, so the workbench is ready for GenerateWeeklyReport afterwards.
        dispatch(SwitchMode{mode});
        load(SourceKind::stats, files.stats);
        load(SourceKind::details, files.details);
    }

    const WorkbenchSnapshot& snap() const { return last_.snapshot; }
    // The markup of the report shown.
    std::string html() const { return std::string(model_.reportHtml()); }
    const std::vector<WorkbenchEffect>& effects() const { return last_.effects; }
    // Needs a weekly tool on screen. The snapshot fills either the weekly or the daily settings,
    // and reading through the empty one is undefined behaviour; attendance() has the same limit
    // for the daily tool.
    const WeeklySettingsView& weekly() const { return *last_.snapshot.settings.weekly; }
    const AttendanceView& attendance() const { return last_.snapshot.settings.daily->attendance; }
    // Searches the cards of the tool shown, so asking for a weekly slot while the daily tool is up
    // throws. The exception makes the test fail at once instead of letting it read an unrelated
    // card.
    const SlotCardView& card(SourceKind slot) const {
        for (const SlotCardView& c : last_.snapshot.slots) {
            if (c.slot == slot) return c;
        }
        throw std::logic_error("no such card");
    }
    WorkbenchModel& model() { return model_; }

private:
    WorkbenchModel model_;
    // Starts with the snapshot of the untouched model, so snap() can be read before the first
    // dispatch. It must stay declared after model_, since members are initialised in the order of
    // their declaration.
    WorkbenchModel::Result last_{model_.snapshot(), {}, {}};
};

// ---- start ---------------------------------------------------------------------

// Its texts are those of the page's fixture of the empty screen
// (page/fixtures/daily_empty.json), which the test page_messages_current holds
// to a new model; here, what the empty screen is made of.
TEST(WorkbenchStart, ShowsTheEmptyDailyScreen) {
    Workbench wb;
    const WorkbenchSnapshot& s = wb.snap();
    EXPECT_EQ(s.mode, ReportMode::daily);
    ASSERT_EQ(s.slots.size(), DAILY_FILES.size());
    for (std::size_t i = 0; i < DAILY_FILES.size(); ++i) {
        EXPECT_EQ(s.slots[i].slot, DAILY_FILES[i].first);
        EXPECT_FALSE(s.slots[i].ready);
        EXPECT_FALSE(s.slots[i].loading);
        // A card without a file shows its hint in the place where the detail of a loaded file
        // would go.
        EXPECT_EQ(s.slots[i].detail, s.slots[i].hint);
    }
    ASSERT_TRUE(s.settings.daily);
    EXPECT_FALSE(s.settings.weekly);
    EXPECT_FALSE(wb.attendance().ready);
    ASSERT_TRUE(s.emptyState);
    EXPECT_EQ(s.emptyState->steps.size(), 3u);
    EXPECT_FALSE(s.preview);
    EXPECT_FALSE(s.dashboard);
    EXPECT_EQ(s.alert, "");
}

// ---- the daily report --------------------------------------------------------------

// The six files and the date in several orders: the report appears once the
// last of the seven inputs arrives, and not before.
class DailyOrder : public ::testing::TestWithParam<std::vector<int>> {};

TEST_P(DailyOrder, ShowsTheReportOnceEverythingIsThere) {
    Workbench wb;
    const std::vector<int>& order = GetParam();  // 0..5 a file, 6 the date
    for (std::size_t i = 0; i < order.size(); ++i) {
        // Checked before each input is given, thus for i from 0 to 6. In the order 6, 5, 4, 3, 2,
        // 1, 0 the date comes first and the roster last, and the preview has to stay away through
        // all six steps before the roster.
        EXPECT_FALSE(wb.snap().preview) << "after " << i << " inputs";
        if (order[i] == 6) {
            wb.dispatch(SetReportDate{"2025-11-03"});
        } else {
            wb.load(DAILY_FILES[static_cast<std::size_t>(order[i])].first,
                    DAILY_FILES[static_cast<std::size_t>(order[i])].second);
        }
    }
    const WorkbenchSnapshot& s = wb.snap();
    ASSERT_TRUE(s.preview);
    EXPECT_FALSE(s.emptyState);
    EXPECT_FALSE(s.dashboard);
    EXPECT_EQ(s.preview->kicker, "飞书粘贴预览");
    EXPECT_EQ(s.preview->title, "2025/11/3");
    EXPECT_EQ(s.preview->subtitle, "五类业务的当日、坐席和MTD数据已按固定口径生成。");
    EXPECT_EQ(s.preview->downloadText, "下载HTML");
    EXPECT_EQ(s.preview->copyText, "复制到飞书");
    EXPECT_EQ(s.preview->fallbackNotice, "");
    EXPECT_EQ(s.preview->fileName, "2025-11-3.html");
    // rfind with start position 0 can match at the very beginning and nowhere else, so a result of
    // 0 means "starts with" without searching the rest of the markup. The same form is used for
    // the alert and for the copied document further down.
    EXPECT_EQ(wb.html().rfind("<article class=\"feishu-report daily-report\" data-copy-revision=\"daily-copy-v2\">", 0),
              0u);
    // The length alone is fixed here, since the value follows the report. LoadDuringSwitch checks
    // the other half: equal reports have equal revisions, and a file with other figures gives
    // another one.
    EXPECT_EQ(s.preview->reportRevision.size(), 16u);
    EXPECT_TRUE(wb.attendance().ready);
    EXPECT_EQ(wb.attendance().caption, "已识别当日班次");
    EXPECT_EQ(wb.attendance().figure, "3人在班");
    EXPECT_EQ(wb.attendance().detail, "张伟、李娜、赵磊");
}

INSTANTIATE_TEST_SUITE_P(Orders, DailyOrder,
                         ::testing::Values(std::vector<int>{0, 1, 2, 3, 4, 5, 6}, std::vector<int>{6, 5, 4, 3, 2, 1, 0},
                                           std::vector<int>{3, 6, 0, 5, 1, 4, 2}, std::vector<int>{1, 2, 3, 4, 5, 6, 0}));

// The box depends on the roster and the date alone. It becomes ready here without a single call
// list loaded, while the report itself would still have to wait for all five.
TEST(DailyReport, AttendanceBoxFollowsTheDate) {
    Workbench wb;
    wb.load(SourceKind::roster, "daily/roster.csv");
    // A roster without a date.
    EXPECT_EQ(wb.attendance().caption, "等待选择班表内日期");
    EXPECT_EQ(wb.attendance().detail, "六份数据上传完成后自动生成日报");
    // A date the roster has no column for names the column it looked for.
    wb.dispatch(SetReportDate{"2025-11-05"});
    EXPECT_FALSE(wb.attendance().ready);
    EXPECT_EQ(wb.attendance().figure, "—");
    // The ISO date 2025-11-05 is turned into the column title 11月5日, with no year and no leading
    // zero. The message names that title, which is what a user can look for in the roster.
    EXPECT_EQ(wb.attendance().detail, "班表中未找到11月5日");
    wb.dispatch(SetReportDate{"2025-11-04"});
    EXPECT_TRUE(wb.attendance().ready);
    EXPECT_EQ(wb.attendance().figure, "2人在班");
    EXPECT_EQ(wb.attendance().detail, "李娜、王芳");
}

TEST(DailyReport, ADateNobodyWorksStillShowsTheReport) {
    Workbench wb;
    wb.loadDaily();
    // Replaces the roster from loadDaily with one where both people are marked 休. The column for
    // the date exists, so the result is a valid day with 0 people on shift. That differs from a
    // date without a column, for which the report is withheld.
    wb.loadBytes(SourceKind::roster, "序号,姓名,11月3日\n1,张伟,休\n2,李娜,休\n", "班表.csv");
    wb.dispatch(SetReportDate{"2025-11-03"});
    EXPECT_EQ(wb.attendance().figure, "0人在班");
    EXPECT_EQ(wb.attendance().detail, "当日无人排班");
    EXPECT_TRUE(wb.snap().preview);
}

TEST(DailyReport, DisappearsForADateTheRosterLacksAndComesBack) {
    Workbench wb;
    wb.loadDaily();
    wb.dispatch(SetReportDate{"2025-11-03"});
    ASSERT_TRUE(wb.snap().preview);
    wb.dispatch(SetReportDate{"2025-11-05"});
    EXPECT_FALSE(wb.snap().preview);
    ASSERT_TRUE(wb.snap().emptyState);
    EXPECT_EQ(wb.model().dailyUnavailableReason(), "班表中未找到11月5日");
    // An empty date cannot be read at all, so the reason asks for a correct date instead of naming
    // a column. The tables stay loaded through both bad dates, which is why the next good date
    // brings the report back without another load.
    wb.dispatch(SetReportDate{""});
    EXPECT_FALSE(wb.snap().preview);
    EXPECT_EQ(wb.model().dailyUnavailableReason(), "请选择正确的日报日期");
    wb.dispatch(SetReportDate{"2025-11-04"});
    ASSERT_TRUE(wb.snap().preview);
    EXPECT_EQ(wb.snap().preview->title, "2025/11/4");
}

TEST(DailyReport, RowCountsAreGroupedByThousands) {
    Workbench wb;
    std::string roster = "序号,姓名,11月3日\n";
    // Gives 1234 data rows below the header. The card counts the data rows only and formats them
    // as text, so "1,234" and not "1,235" is expected. No date or call list is needed for a card
    // to become ready.
    for (int i = 0; i < 1234; ++i) roster += std::to_string(i) + ",员工" + std::to_string(i) + ",休\n";
    wb.loadBytes(SourceKind::roster, roster, "班表.csv");
    const SlotCardView& card = wb.card(SourceKind::roster);
    EXPECT_TRUE(card.ready);
    EXPECT_EQ(card.fileName, "班表.csv");
    EXPECT_EQ(card.rowCount, "1,234");
    EXPECT_EQ(card.buttonText, "重新选择");
}

// ---- loading files --------------------------------------------------------------

struct RefusalCase {
    const char* name;
    ReportMode mode;
    SourceKind slot;
    // The content that has to be refused. It is offered after a good file was stored, so the test
    // can tell "kept the old table" from "was empty all along".
    std::string bytes;
    // Empty when the text comes from the rule that recognises the columns. The test then demands
    // just that some alert appears; the start of such a message is checked by the separate test on
    // the recognition rule.
    std::string message;
};

class SlotRefusal : public ::testing::TestWithParam<RefusalCase> {};

// A refused file leaves its slot with the table it held and shows the message.
TEST_P(SlotRefusal, KeepsThePreviousTable) {
    const RefusalCase& c = GetParam();
    Workbench wb;
    if (c.mode != ReportMode::daily) wb.dispatch(SwitchMode{c.mode});
    // Picks a file the slot accepts. The weekly slots also depend on the mode, because each tool
    // has its own tables. Every daily slot other than the roster falls through to the delivery
    // list, so a case for another daily call list needs its own branch here.
    const std::string good = c.slot == SourceKind::roster   ? "daily/roster.csv"
                             : c.slot == SourceKind::stats  ? (c.mode == ReportMode::delivery ? DELIVERY : AFTER_SALES).stats
                             : c.slot == SourceKind::details ? (c.mode == ReportMode::delivery ? DELIVERY : AFTER_SALES).details
                                                             : "daily/delivery.csv";
    wb.load(c.slot, good);
    ASSERT_EQ(wb.snap().alert, "");
    const std::string fileName = wb.card(c.slot).fileName;
    wb.loadBytes(c.slot, c.bytes, "wrong.csv");
    if (c.message.empty()) {
        EXPECT_NE(wb.snap().alert, "") << "the recognition rule's own message";
    } else {
        EXPECT_EQ(wb.snap().alert, c.message);
    }
    EXPECT_TRUE(wb.card(c.slot).ready);
    // The refused file was offered as "wrong.csv". The unchanged name shows that the slot was not
    // half updated: table and name are replaced together or not at all.
    EXPECT_EQ(wb.card(c.slot).fileName, fileName);
    EXPECT_FALSE(wb.card(c.slot).loading);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SlotRefusal,
    ::testing::Values(
        RefusalCase{"callListAsRoster", ReportMode::daily, SourceKind::roster, readFixture("daily/delivery.csv"),
                    "这里需要上传包含姓名和日期列的班表CSV"},
        RefusalCase{"emptyFile", ReportMode::daily, SourceKind::roster, "", "CSV文件为空"},
        RefusalCase{"blankLinesOnly", ReportMode::daily, SourceKind::dailyDelivery, "\r\n\n\r\n", "CSV文件为空"},
        RefusalCase{"rosterAsDeliveryList", ReportMode::daily, SourceKind::dailyDelivery,
                    readFixture("daily/roster.csv"), ""},
        RefusalCase{"statsAsCallList", ReportMode::delivery, SourceKind::details, readFixture(DELIVERY.stats),
                    "这里需要上传回访清单CSV"},
        RefusalCase{"callListAsStats", ReportMode::delivery, SourceKind::stats, readFixture(DELIVERY.details),
                    "这里需要上传数据统计CSV"},
        RefusalCase{"statsAsAfterSalesCallList", ReportMode::afterSales, SourceKind::details,
                    readFixture(AFTER_SALES.stats), ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SlotRefusal, TheRecognitionRulesMessageReachesTheAlertUnchanged) {
    Workbench wb;
    // Roster-shaped content in a call list slot: the header holds just 姓名 and 11月3日. The checks
    // below ask for the opening words and for 回访人, which this header lacks, so the rest of the
    // wording may change without breaking the test.
    wb.loadBytes(SourceKind::dailyLfp, "姓名,11月3日\n张伟,休\n", "roster.csv");
    EXPECT_EQ(wb.snap().alert.rfind("无法识别", 0), 0u) << wb.snap().alert;
    EXPECT_NE(wb.snap().alert.find("回访人"), std::string::npos) << wb.snap().alert;
}

TEST(SlotLoad, AFileThatCannotBeReadSaysSo) {
    Workbench wb;
    wb.dispatch(StartSlotLoad{SourceKind::roster});
    EXPECT_TRUE(wb.card(SourceKind::roster).loading);
    FinishSlotLoad failed;
    failed.slot = SourceKind::roster;
    failed.fileName = "a.csv";
    // The flag takes precedence over the content. The bytes are left empty here, yet the alert
    // speaks of a failed read and not of an empty CSV. The finish has to be sent even after a
    // failure, because it is what takes the card out of its loading state.
    failed.readFailed = true;
    wb.dispatch(failed);
    EXPECT_EQ(wb.snap().alert, "文件读取失败");
    EXPECT_FALSE(wb.card(SourceKind::roster).loading);
    EXPECT_FALSE(wb.card(SourceKind::roster).ready);
}

TEST(SlotLoad, ATableReadOutsideTheModelIsCheckedLikeBytes) {
    Workbench wb;
    FinishSlotLoad load;
    load.slot = SourceKind::roster;
    load.fileName = "roster.csv";
    // The shell may parse the file itself and pass the table on in preRead instead of bytes.
    // Parsing a call list succeeds; that it is no roster is found when the model checks it against
    // the slot. No StartSlotLoad was sent before, so a finish is accepted without one.
    load.preRead = parseFileBytes(readFixture("daily/delivery.csv"), "roster.csv");
    wb.dispatch(std::move(load));
    EXPECT_EQ(wb.snap().alert, "这里需要上传包含姓名和日期列的班表CSV");
    FinishSlotLoad empty;
    empty.slot = SourceKind::roster;
    // Parsing empty content does not throw here. The problem travels inside preRead and becomes
    // the alert on dispatch, with the same text as for empty bytes.
    empty.preRead = parseFileBytes("", "empty.csv");
    wb.dispatch(std::move(empty));
    EXPECT_EQ(wb.snap().alert, "CSV文件为空");
}

// A failure that no rule foresees shows the step's fixed text, never its own
// words, and hands its cause to the shell for its log.
TEST(SlotLoad, AnUnexpectedFailureShowsTheFixedTextAndHandsOverItsCause) {
    bool broken = true;
    const FunctionCollator breaksOnce([&broken](std::string_view a, std::string_view b) {
        // std::exchange gives the old value and stores false, so the first comparison throws and
        // later ones fall back to plain byte order. The failure thus happens once, at the first
        // place where the model sorts something.
        if (std::exchange(broken, false)) throw std::runtime_error("the collator broke");
        return a.compare(b);
    });
    // Built directly because the Workbench helper is tied to the zh-CN collator. The collator is
    // declared first and so is destroyed last, as the model keeps using it.
    WorkbenchModel model(breaksOnce);
    model.dispatch(SwitchMode{ReportMode::delivery});
    const auto load = [&](SourceKind slot, const std::string& fixture) {
        FinishSlotLoad finish;
        finish.slot = slot;
        finish.startedIn = ReportMode::delivery;
        finish.fileName = "list.csv";
        finish.bytes = readFixture(fixture);
        return model.dispatch(std::move(finish));
    };
    const WorkbenchModel::Result taken = load(SourceKind::stats, DELIVERY.stats);
    EXPECT_EQ(taken.snapshot.alert, "");
    // Besides showing that the first table was taken, an empty cause means that the single throw
    // of the collator has not been used up yet. Otherwise the next load would succeed and the test
    // would prove nothing.
    EXPECT_EQ(taken.unexpectedFailure, "");
    // The second table proposes the week, which orders the call list's models.
    const WorkbenchModel::Result failed = load(SourceKind::details, DELIVERY.details);
    EXPECT_EQ(failed.snapshot.alert, "文件读取失败");
    // The alert and the cause travel in separate fields of the result. The screen gets the fixed
    // sentence, while the text of the exception stays out of the snapshot.
    EXPECT_EQ(failed.unexpectedFailure, "the collator broke");
}

// Running loads are counted rather than marked with a flag: after two starts, one finish leaves
// the card loading and the second clears it. Each finish stores its file, so the card ends with
// "first.csv" because that one came in last, although its name says it was started first.
TEST(SlotLoad, OverlappingLoadsStoreInTheOrderTheyFinish) {
    Workbench wb;
    wb.dispatch(StartSlotLoad{SourceKind::roster});
    wb.dispatch(StartSlotLoad{SourceKind::roster});
    auto finish = [&](const std::string& name) {
        FinishSlotLoad load;
        load.slot = SourceKind::roster;
        load.fileName = name;
        load.bytes = readFixture("daily/roster.csv");
        wb.dispatch(std::move(load));
    };
    finish("second.csv");
    EXPECT_TRUE(wb.card(SourceKind::roster).loading);  // one load still under way
    EXPECT_EQ(wb.card(SourceKind::roster).fileName, "second.csv");
    finish("first.csv");
    EXPECT_FALSE(wb.card(SourceKind::roster).loading);
    EXPECT_EQ(wb.card(SourceKind::roster).fileName, "first.csv");
}

TEST(SlotLoad, AWeeklyLoadFinishingAfterASwitchIsSetAside) {
    Workbench wb;
    wb.dispatch(SwitchMode{ReportMode::delivery});
    wb.dispatch(StartSlotLoad{SourceKind::details});
    wb.dispatch(SwitchMode{ReportMode::afterSales});
    FinishSlotLoad late;
    late.slot = SourceKind::details;
    // The slot now belongs to the after-sales tool, so storing this list would put delivery rows
    // into the wrong report. The mismatch between startedIn and the mode shown makes the model
    // drop the load quietly: no table, no alert and no card left loading.
    late.startedIn = ReportMode::delivery;
    late.fileName = "delivery.csv";
    late.bytes = readFixture(DELIVERY.details);
    wb.dispatch(std::move(late));
    EXPECT_FALSE(wb.card(SourceKind::details).ready);
    EXPECT_FALSE(wb.card(SourceKind::details).loading);
    EXPECT_EQ(wb.snap().alert, "");
    // A daily load started before a switch still lands: the daily slots keep their tables.
    wb.dispatch(StartSlotLoad{SourceKind::roster});
    FinishSlotLoad roster;
    roster.slot = SourceKind::roster;
    roster.startedIn = ReportMode::daily;
    roster.fileName = "roster.csv";
    roster.bytes = readFixture("daily/roster.csv");
    wb.dispatch(std::move(roster));
    wb.dispatch(SwitchMode{ReportMode::daily});
    EXPECT_TRUE(wb.card(SourceKind::roster).ready);
}

// ---- the weekly reports -----------------------------------------------------------

TEST(WeeklyScreen, ShowsTheModesSlotsAndSettings) {
    const struct {
        ReportMode mode;
        std::string report;
        std::vector<std::string> slots;  // the titles
        bool modelField;
        std::string generate;
    } cases[] = {
        {ReportMode::delivery, "交付周报", {"交付数据统计表", "交付T+7回访清单"}, true, "生成完整交付周报"},
        {ReportMode::afterSales, "售后周报", {"售后数据统计表", "售后T+7回访清单"}, false, "生成完整售后周报"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(enumName(c.mode)));
        Workbench wb;
        wb.dispatch(SwitchMode{c.mode});
        const WorkbenchSnapshot& s = wb.snap();
        EXPECT_EQ(s.hero.lead, "把两份CSV，变成一份");
        EXPECT_EQ(s.hero.report, c.report);
        std::vector<std::string> titles;
        for (const SlotCardView& card : s.slots) titles.push_back(card.title);
        EXPECT_EQ(titles, c.slots);
        EXPECT_EQ(s.settings.title, "设置周报范围");
        EXPECT_EQ(s.settings.subtitle, "日期含开始与结束当天");
        EXPECT_FALSE(s.settings.daily);
        // The delivery report is made for one car model, so its settings have a name field. The
        // after-sales settings leave the field out altogether instead of showing it empty, and
        // code reading it has to check for that.
        EXPECT_EQ(wb.weekly().model.has_value(), c.modelField);
        EXPECT_EQ(wb.weekly().generate.label, c.generate);
        EXPECT_EQ(wb.weekly().generate.arrow, "→");
        EXPECT_FALSE(wb.weekly().generate.enabled);
        ASSERT_TRUE(s.emptyState);
        EXPECT_EQ(s.emptyState->heading, "等待本次数据");
        EXPECT_EQ(s.emptyState->steps[2].text, " 生成飞书周报");
    }
    Workbench wb;
    wb.dispatch(SwitchMode{ReportMode::delivery});
    EXPECT_EQ(wb.weekly().model->value, "RQ6");
    EXPECT_EQ(wb.weekly().model->placeholder, "例如 RQ6");
}

TEST(WeeklyScreen, TheSecondTableProposesTheWeekAndLaterListsReplaceTypedDates) {
    Workbench wb;
    wb.dispatch(SwitchMode{ReportMode::delivery});
    // One table is not enough to propose dates, whichever of the two it is that comes first. The
    // fields stay empty and the generate button stays off until the statistics table below
    // completes the pair.
    wb.load(SourceKind::details, DELIVERY.details);
    EXPECT_EQ(wb.weekly().startDate, "");
    EXPECT_FALSE(wb.weekly().generate.enabled);
    wb.load(SourceKind::stats, DELIVERY.stats);
    EXPECT_EQ(wb.weekly().startDate, "2025-06-02");
    EXPECT_EQ(wb.weekly().endDate, "2025-06-08");
    EXPECT_TRUE(wb.weekly().generate.enabled);
    wb.dispatch(SetStartDate{"2025-05-01"});
    wb.dispatch(SetEndDate{"2025-05-07"});
    // With both tables held, loading the call list again runs the proposal again. It overwrites
    // the typed 2025-05-01 to 2025-05-07 with the week found in the data, 2025-06-02 to
    // 2025-06-08.
    wb.load(SourceKind::details, DELIVERY.details);
    EXPECT_EQ(wb.weekly().startDate, "2025-06-02");
    EXPECT_EQ(wb.weekly().endDate, "2025-06-08");
}

TEST(WeeklyScreen, ACallListThatKnowsRq6BringsTheModelBack) {
    Workbench wb;
    wb.dispatch(SwitchMode{ReportMode::delivery});
    wb.dispatch(SetModelName{"QX5"});
    wb.load(SourceKind::details, DELIVERY.details);
    EXPECT_EQ(wb.weekly().model->value, "QX5");  // no statistics table yet
    std::vector<std::string> names = wb.weekly().model->suggestions;
    // Sorted by bytes so that the check covers which names are offered and not the order the
    // collator gives them. In UTF-8 a Chinese character sorts behind the Latin letters, hence 新RQ6
    // comes last.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"QX5", "RQ6", "RQ6 X", "新RQ6"}));
    // The second table triggers the proposal, and it touches the model name too: the call list
    // contains RQ6, so the typed QX5 is replaced. A name that should stay has to be typed after
    // both tables are in.
    wb.load(SourceKind::stats, DELIVERY.stats);
    EXPECT_EQ(wb.weekly().model->value, "RQ6");
}

TEST(WeeklyScreen, SuggestionsStopAtEighty) {
    Workbench wb;
    wb.dispatch(SwitchMode{ReportMode::delivery});
    std::string list = readFixture(DELIVERY.details);
    // Keeps the real header line so that the list is still recognised, and drops its rows. The
    // made-up rows below then decide alone which models are suggested.
    list = list.substr(0, list.find('\n') + 1);
    // The two leading commas leave the first columns empty and put the model in the third.
    // Starting at 100 gives each name three digits, so text order equals number order: of M100 to
    // M199 the first eighty are M100 to M179.
    for (int i = 0; i < 100; ++i) list += ",,M" + std::to_string(100 + i) + "\n";
    wb.loadBytes(SourceKind::details, list, "models.csv");
    ASSERT_EQ(wb.snap().alert, "");
    ASSERT_EQ(wb.weekly().model->suggestions.size(), 80u);
    EXPECT_EQ(wb.weekly().model->suggestions.front(), "M100");
    EXPECT_EQ(wb.weekly().model->suggestions.back(), "M179");
}

TEST(WeeklyReport, GenerationShowsTheDashboardAndPreviewAndAsksForChartsAndAScroll) {
    for (const auto& [mode, files] : {std::pair{ReportMode::delivery, DELIVERY}, std::pair{ReportMode::afterSales, AFTER_SALES}}) {
        Workbench wb;
        wb.loadWeekly(mode, files);
        wb.dispatch(GenerateWeeklyReport{});
        const WorkbenchSnapshot& s = wb.snap();
        EXPECT_EQ(s.alert, "");
        ASSERT_TRUE(s.dashboard);
        EXPECT_EQ(s.dashboard->label, "统计概览");
        EXPECT_EQ(s.dashboard->kicker, "实时数据概览");
        ASSERT_EQ(s.dashboard->cards.size(), 4u);
        EXPECT_EQ(s.dashboard->cards[0].label, "外呼量");
        EXPECT_EQ(s.dashboard->cards[0].note, "本周期累计");
        EXPECT_EQ(s.dashboard->cards[2].label, mode == ReportMode::delivery ? "4-5分" : "问题反馈");
        EXPECT_EQ(s.dashboard->cards[3].label, "投诉量");
        EXPECT_TRUE(s.dashboard->cards[3].alert);  // both fixtures hold one complaint
        ASSERT_TRUE(s.preview);
        EXPECT_EQ(s.preview->subtitle, "表格与图片均已生成，可直接复制。");
        // The titles differ in form: delivery writes 6/2-6/8 without a year, after-sales puts the
        // year in front as 2025-6/2. The file names below follow the titles with each slash turned
        // into a hyphen, since a slash would be read as a folder.
        EXPECT_EQ(s.preview->title, mode == ReportMode::delivery ? "6/2-6/8回访简报" : "2025-6/2-2025-6/8回访简报");
        EXPECT_EQ(s.preview->fileName,
                  mode == ReportMode::delivery ? "6-2-6-8回访简报.html" : "2025-6-2-2025-6-8回访简报.html");
        EXPECT_EQ(wb.html().find("<img"), std::string::npos);  // the charts are not drawn yet
        EXPECT_FALSE(s.emptyState);

        // The order is part of what the tests rely on: the scroll comes first and the chart
        // request second. Other tests take the report id from effects()[1], and std::get throws if
        // another effect stands there.
        ASSERT_EQ(wb.effects().size(), 2u);
        const auto& scroll = std::get<ScrollIntoView>(wb.effects()[0]);
        EXPECT_EQ(scroll.delayMs, 80);
        EXPECT_EQ(scroll.elementId, "report-preview");
        const auto& charts = std::get<RenderCharts>(wb.effects()[1]);
        EXPECT_FALSE(charts.bar.empty());
        // The delivery report has a bar and a pie chart, the after-sales report just the bar. For
        // the latter the shell answers with an empty pie string, as done below, and no second
        // picture may turn up in the markup.
        EXPECT_EQ(charts.pie.has_value(), mode == ReportMode::delivery);

        wb.dispatch(ChartImagesRendered{charts.reportId, "data:image/png;base64,QkFS",
                                        mode == ReportMode::delivery ? "data:image/png;base64,UElF" : ""});
        EXPECT_NE(wb.html().find("<img src=\"data:image/png;base64,QkFS\""), std::string::npos);
        EXPECT_EQ(wb.html().find("UElF") != std::string::npos, mode == ReportMode::delivery);
    }
}

TEST(WeeklyReport, ImagesOfAnEarlierReportAreNeverShown) {
    Workbench wb;
    wb.loadWeekly(ReportMode::afterSales, AFTER_SALES);
    wb.dispatch(GenerateWeeklyReport{});
    // Copied into a number, because the effects it comes from are replaced by the next dispatch.
    // The id is what ties pictures to their report; the figures cannot do it, as two generations
    // from the same tables give equal ones.
    const long long first = std::get<RenderCharts>(wb.effects()[1]).reportId;
    wb.dispatch(ChartImagesRendered{first, "data:image/png;base64,T0xE", ""});
    wb.dispatch(GenerateWeeklyReport{});  // equal figures, still a new report
    const long long second = std::get<RenderCharts>(wb.effects()[1]).reportId;
    EXPECT_NE(first, second);
    EXPECT_EQ(wb.html().find("T0xE"), std::string::npos);
    wb.dispatch(ChartImagesRendered{first, "data:image/png;base64,TEFURQ==", ""});  // late, for the first
    EXPECT_EQ(wb.html().find("<img"), std::string::npos);
    wb.dispatch(ChartImagesRendered{second, "data:image/png;base64,TkVX", ""});
    EXPECT_NE(wb.html().find("TkVX"), std::string::npos);
}

TEST(WeeklyReport, AFailedGenerationKeepsTheEarlierReport) {
    Workbench wb;
    wb.loadWeekly(ReportMode::delivery, DELIVERY);
    wb.dispatch(GenerateWeeklyReport{});
    const std::string shown = wb.html();
    // Date fields are taken as typed and checked only when a report is generated. The start is
    // still 2025-06-02, so this range runs backwards and the next generation has to refuse it.
    wb.dispatch(SetEndDate{"2025-06-01"});  // before the start
    EXPECT_EQ(wb.html(), shown) << "a date edit leaves the report as generated";
    wb.dispatch(GenerateWeeklyReport{});
    EXPECT_EQ(wb.snap().alert, "请选择正确的开始和结束日期");
    // A refused generation asks the shell for nothing: the earlier report stays on screen, so
    // there is neither a new place to scroll to nor a chart to draw.
    EXPECT_TRUE(wb.effects().empty());
    ASSERT_TRUE(wb.snap().preview);
    EXPECT_EQ(wb.html(), shown);
    wb.dispatch(SetEndDate{"2025-06-08"});
    // U+3000 is the wide space of Chinese input. It counts as blank, so a name made of it is
    // treated as no name. The end date was put right just before so that the name is the one thing
    // left to complain about.
    wb.dispatch(SetModelName{"\u3000"});
    wb.dispatch(GenerateWeeklyReport{});
    EXPECT_EQ(wb.snap().alert, "请输入车型名称，例如 RQ6");
}

TEST(WeeklyReport, AnyFileLoadRemovesIt) {
    Workbench wb;
    wb.loadWeekly(ReportMode::delivery, DELIVERY);
    wb.dispatch(GenerateWeeklyReport{});
    ASSERT_TRUE(wb.snap().preview);
    // Only what was derived goes. A refused file leaves the table in its slot, as SlotRefusal
    // shows, so the report can be generated again without loading anything.
    wb.loadBytes(SourceKind::stats, "", "empty.csv");  // refused, and still the report goes
    EXPECT_EQ(wb.snap().alert, "CSV文件为空");
    EXPECT_FALSE(wb.snap().preview);
    EXPECT_FALSE(wb.snap().dashboard);
    EXPECT_TRUE(wb.snap().emptyState);
}

TEST(WeeklyReport, GeneratingWithoutBothTablesSaysWhatIsMissing) {
    Workbench wb;
    wb.dispatch(SwitchMode{ReportMode::afterSales});
    wb.load(SourceKind::stats, AFTER_SALES.stats);
    wb.dispatch(CopyFinished{CopyState::fallback});
    wb.dispatch(GenerateWeeklyReport{});
    EXPECT_EQ(wb.snap().alert, "请先上传数据统计CSV和回访清单CSV");
    EXPECT_FALSE(wb.snap().preview);
}

// ---- switching tools ----------------------------------------------------------------

TEST(SwitchMode, BetweenTheWeeklyToolsStartsEmptyAndKeepsTheModel) {
    Workbench wb;
    wb.loadWeekly(ReportMode::delivery, DELIVERY);
    // Typed after the loads on purpose, as loading a call list that contains RQ6 would set the
    // name back to RQ6. The name then survives two switches, while tables, dates and report are
    // dropped at the first one.
    wb.dispatch(SetModelName{"QX5"});
    wb.dispatch(GenerateWeeklyReport{});
    wb.dispatch(SwitchMode{ReportMode::afterSales});
    EXPECT_FALSE(wb.card(SourceKind::stats).ready);
    EXPECT_FALSE(wb.card(SourceKind::details).ready);
    EXPECT_EQ(wb.weekly().startDate, "");
    EXPECT_EQ(wb.weekly().endDate, "");
    EXPECT_FALSE(wb.snap().preview);
    EXPECT_EQ(wb.snap().alert, "");
    wb.dispatch(SwitchMode{ReportMode::delivery});
    EXPECT_EQ(wb.weekly().model->value, "QX5");
}

TEST(SwitchMode, ToTheOpinionToolAndBackKeepsTheDailyReport) {
    Workbench wb;
    wb.loadDaily();
    wb.dispatch(SetReportDate{"2025-11-03"});
    const std::string shown = wb.html();
    wb.dispatch(SwitchMode{ReportMode::opinions});
    EXPECT_EQ(wb.snap().mode, ReportMode::opinions);
    EXPECT_TRUE(wb.snap().slots.empty());
    EXPECT_FALSE(wb.snap().preview);
    wb.dispatch(SwitchMode{ReportMode::daily});
    ASSERT_TRUE(wb.snap().preview);
    EXPECT_EQ(wb.html(), shown);
    EXPECT_EQ(wb.snap().settings.daily->reportDate, "2025-11-03");
}

TEST(SwitchMode, ToTheSameModeChangesNothing) {
    Workbench wb;
    wb.loadWeekly(ReportMode::delivery, DELIVERY);
    wb.dispatch(GenerateWeeklyReport{});
    // Sets up two things that a real switch would clear: the report from the good dates and the
    // alert from the bad one. Both still being there after the dispatch to the current mode shows
    // that it did not run the reset.
    wb.dispatch(SetEndDate{"x"});
    wb.dispatch(GenerateWeeklyReport{});
    ASSERT_NE(wb.snap().alert, "");
    wb.dispatch(SwitchMode{ReportMode::delivery});
    EXPECT_NE(wb.snap().alert, "");
    EXPECT_TRUE(wb.snap().preview);
}

// ---- copy and save ------------------------------------------------------------------

TEST(CopyAndSave, FollowTheReportShown) {
    Workbench wb;
    wb.dispatch(CopyReport{});
    EXPECT_TRUE(wb.effects().empty()) << "nothing to copy";
    wb.dispatch(DownloadReportHtml{});
    EXPECT_TRUE(wb.effects().empty()) << "nothing to save";

    wb.loadDaily();
    wb.dispatch(SetReportDate{"2025-11-03"});
    // The document around the element shown, titled with the date.
    const std::string document =
        "<!doctype html><html><head><meta charset=\"utf-8\"><title>2025/11/3</title><style>";
    wb.dispatch(CopyReport{});
    ASSERT_EQ(wb.effects().size(), 1u);
    const auto& copy = std::get<CopyToClipboard>(wb.effects()[0]);
    EXPECT_EQ(copy.html.rfind(document, 0), 0u);
    EXPECT_NE(copy.html.find(wb.html()), std::string::npos);
    EXPECT_EQ(copy.elementId, "report-preview");
    // A copy of the text, since the effect that copy refers to is gone after the next dispatch. It
    // is needed to show that the saved file holds exactly the document that went to the clipboard.
    const std::string copied = copy.html;
    wb.dispatch(DownloadReportHtml{});
    ASSERT_EQ(wb.effects().size(), 1u);
    const auto& save = std::get<SaveFile>(wb.effects()[0]);
    EXPECT_EQ(save.fileName, "2025-11-3.html");
    EXPECT_EQ(save.mimeType, "text/html;charset=utf-8");
    EXPECT_EQ(save.content, copied);
}

TEST(CopyAndSave, CopyStateTextsAndWhatResetsThem) {
    Workbench wb;
    wb.loadDaily();
    wb.dispatch(SetReportDate{"2025-11-03"});
    // The shell reports how its copy ended. With fallback the button keeps its first text and a
    // notice asks the user to copy by hand; done changes the button text and removes the notice.
    wb.dispatch(CopyFinished{CopyState::fallback});
    EXPECT_EQ(wb.snap().preview->copyText, "复制到飞书");
    EXPECT_EQ(wb.snap().preview->fallbackNotice, "浏览器未授权剪贴板，请手动全选下方报告复制。");
    wb.dispatch(CopyFinished{CopyState::done});
    EXPECT_EQ(wb.snap().preview->copyText, "已复制，去飞书粘贴");
    EXPECT_EQ(wb.snap().preview->fallbackNotice, "");
    // Another date or file keeps the state.
    wb.dispatch(SetReportDate{"2025-11-04"});
    wb.load(SourceKind::dailyLfp, "daily/lfp.csv");
    EXPECT_EQ(wb.snap().preview->copyText, "已复制，去飞书粘贴");
    // A mode switch resets it, and so does a generation with both tables, even a failing one.
    wb.dispatch(SwitchMode{ReportMode::delivery});
    wb.dispatch(SwitchMode{ReportMode::daily});
    EXPECT_EQ(wb.snap().preview->copyText, "复制到飞书");
    wb.dispatch(CopyFinished{CopyState::done});
    wb.loadWeekly(ReportMode::afterSales, AFTER_SALES);
    // The switch inside loadWeekly has just reset the state, so it is set to done once more. The
    // bad start date then makes the generation fail after both tables were found.
    wb.dispatch(CopyFinished{CopyState::done});
    wb.dispatch(SetStartDate{"bad"});
    wb.dispatch(GenerateWeeklyReport{});
    EXPECT_NE(wb.snap().alert, "");
    wb.dispatch(SwitchMode{ReportMode::daily});  // (resets too; what counts is the generation above)
    EXPECT_EQ(wb.snap().preview->copyText, "复制到飞书");
}

// ---- derived values --------------------------------------------------------------

// What a fresh model holding the same state shows: nothing derived lags
// behind its inputs, whatever the path that led here.
void expectNothingStale(Workbench& wb, const std::string& where) {
    // The fresh model takes over the state but has nothing computed yet, so it works everything
    // out anew. Any difference to the long-running model is a cached value that missed a change of
    // its inputs. The copy must live until the end, as the markup compared below is a view into
    // it.
    const auto fresh = WorkbenchTestAccess::freshCopy(wb.model());
    EXPECT_EQ(messageToJsonText(wb.model().snapshot()), messageToJsonText(fresh->snapshot())) << where;
    // Compares with EXPECT_TRUE so that a mismatch does not print two whole reports. The snapshots
    // are compared as JSON text, where the printed difference shows the field.
    EXPECT_TRUE(wb.model().reportHtml() == fresh->reportHtml()) << where;
}

// A copy or save asked for before the shown weekly report's pictures are in is
// held, in the order asked, and released by that report's pictures alone.
TEST(CopyAndSave, WaitForTheShownReportsPictures) {
    struct Case {
        const char* name;
        // After the presses, before the pictures; gives the id of the report shown.
        std::function<long long(Workbench&, long long first)> between;
        // Whether the last set of pictures sets the held copy and save free. It is false where the
        // report they were meant for is gone; the requests are then dropped, not kept for a later
        // report.
        bool released;
    };
    const Case cases[] = {
        {"nothing else happens", [](Workbench&, long long first) { return first; }, true},
        {"the pictures of an earlier report come first",
         [](Workbench& wb, long long first) {
             // Any id other than that of the report shown is ignored. The first report of a new
             // model has id 1, so this sends 0, and both requests have to stay on hold.
             wb.dispatch(ChartImagesRendered{first - 1, "data:image/png;base64,T0xE", ""});
             EXPECT_TRUE(wb.effects().empty());
             return first;
         },
         true},
        {"a new report is generated meanwhile",
         [](Workbench& wb, long long) {
             // The held requests pass to the new report: the id given back is the new one, and its
             // pictures release them. The user gets the report on screen, not the one that was
             // there at the press.
             wb.dispatch(GenerateWeeklyReport{});
             return std::get<RenderCharts>(wb.effects()[1]).reportId;
         },
         true},
        {"the tool is switched",
         [](Workbench& wb, long long first) {
             // Leaving and coming back empties the after-sales tool. The old id is returned on
             // purpose, so that the pictures of the removed report arrive late and must release
             // nothing.
             wb.dispatch(SwitchMode{ReportMode::daily});
             wb.dispatch(SwitchMode{ReportMode::afterSales});
             return first;
         },
         false},
        {"a file load removes the report",
         [](Workbench& wb, long long first) {
             // The start of the load is enough to drop the report and what was held for it; no
             // finish is sent in this case.
             wb.dispatch(StartSlotLoad{SourceKind::stats});
             return first;
         },
         false},
    };
    for (const Case& c : cases) {
        Workbench wb;
        wb.loadWeekly(ReportMode::afterSales, AFTER_SALES);
        wb.dispatch(GenerateWeeklyReport{});
        const long long first = std::get<RenderCharts>(wb.effects()[1]).reportId;
        wb.dispatch(CopyReport{});
        EXPECT_TRUE(wb.effects().empty()) << c.name;
        wb.dispatch(DownloadReportHtml{});
        EXPECT_TRUE(wb.effects().empty()) << c.name;
        const long long shown = c.between(wb, first);
        expectNothingStale(wb, c.name);
        wb.dispatch(ChartImagesRendered{shown, "data:image/png;base64,TkVX", ""});
        if (!c.released) {
            EXPECT_TRUE(wb.effects().empty()) << c.name;
            continue;
        }
        // One action releases both, in the order of the presses: copy, then save. Each is built at
        // this moment and not at the press, which is why both documents already contain the new
        // picture.
        ASSERT_EQ(wb.effects().size(), 2u) << c.name;
        EXPECT_NE(std::get<CopyToClipboard>(wb.effects()[0]).html.find("TkVX"), std::string::npos) << c.name;
        EXPECT_NE(std::get<SaveFile>(wb.effects()[1]).content.find("TkVX"), std::string::npos) << c.name;
        wb.dispatch(CopyReport{});
        EXPECT_EQ(wb.effects().size(), 1u) << c.name << ": with the pictures in, a copy goes at once";
    }
}

// A copy of a fixture with its first data row left out: other figures.
std::string withoutFirstRow(const std::string& fixture) {
    std::string bytes = readFixture(fixture);
    // Position of the first character after the header line. With "h\na\nb\n" this is 2, the next
    // newline is at 3, and erasing 3 + 1 - 2 = 2 characters leaves "h\nb\n". If the row has no
    // newline at its end, the count wraps to a huge number and erase stops at the end of the text.
    // A quoted cell with a line break in that row would be cut in two.
    const std::size_t header = bytes.find('\n') + 1;
    return bytes.erase(header, bytes.find('\n', header) + 1 - header);
}

struct LoadDuringSwitchCase {
    const char* name;
    SourceKind slot;           // reloaded while another tool is shown
    ReportMode away;           // the tool shown meanwhile
    bool refused;              // the reloaded file is refused: the earlier report stays
};

class LoadDuringSwitch : public ::testing::TestWithParam<LoadDuringSwitchCase> {};

// A daily file picked before a switch to another tool and read while that
// tool is shown: back in the daily tool the report of the new file is shown.
TEST_P(LoadDuringSwitch, ShowsTheReportOfTheFilesHeldOnTheWayBack) {
    const LoadDuringSwitchCase& c = GetParam();
    const std::string fixture = [&] {
        for (const auto& [slot, file] : DAILY_FILES) {
            if (slot == c.slot) return file;
        }
        throw std::logic_error("not a daily slot");
    }();
    // Empty content is refused in any slot, which makes it the simplest bad file. In the other
    // cases a row less gives different figures, so an old report could not pass for the new one.
    const std::string bytes = c.refused ? std::string() : withoutFirstRow(fixture);

    Workbench wb;
    wb.loadDaily();
    wb.dispatch(SetReportDate{"2025-11-03"});
    const std::string before = wb.html();
    ASSERT_FALSE(before.empty());
    const std::string revisionBefore = wb.snap().preview->reportRevision;

    wb.dispatch(StartSlotLoad{c.slot});
    EXPECT_TRUE(wb.card(c.slot).loading);
    wb.dispatch(SwitchMode{c.away});
    // Compared after each step and not just at the end, because coming back could refresh a value
    // that was out of date in between and hide the fault.
    expectNothingStale(wb, "switched away");
    FinishSlotLoad load;
    load.slot = c.slot;
    load.startedIn = ReportMode::daily;
    load.fileName = "long.csv";
    load.bytes = bytes;
    wb.dispatch(std::move(load));
    expectNothingStale(wb, "finished away");
    wb.dispatch(SwitchMode{ReportMode::daily});
    expectNothingStale(wb, "back");

    ASSERT_TRUE(wb.snap().preview);
    EXPECT_FALSE(wb.card(c.slot).loading);
    EXPECT_TRUE(wb.attendance().ready);
    if (c.refused) {
        EXPECT_TRUE(wb.html() == before);
        EXPECT_EQ(wb.snap().preview->reportRevision, revisionBefore);
        EXPECT_EQ(wb.card(c.slot).fileName, fixture.substr(fixture.find('/') + 1));
        return;
    }
    EXPECT_EQ(wb.card(c.slot).fileName, "long.csv");
    // The report of a model that was given the new file straight away.
    Workbench direct;
    direct.loadDaily();
    // Reaches the same state by another road: the file is replaced before any date is set, so no
    // earlier report existed that could be left over. Markup and revision must agree with the long
    // way round.
    direct.loadBytes(c.slot, bytes, "long.csv");
    direct.dispatch(SetReportDate{"2025-11-03"});
    EXPECT_TRUE(wb.html() == direct.html());
    EXPECT_EQ(wb.snap().preview->reportRevision, direct.snap().preview->reportRevision);
    EXPECT_NE(wb.snap().preview->reportRevision, revisionBefore) << "the new file has other figures";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LoadDuringSwitch,
    ::testing::Values(LoadDuringSwitchCase{"callListWhileDelivery", SourceKind::dailyFaultRepair, ReportMode::delivery, false},
                      LoadDuringSwitchCase{"callListWhileAfterSales", SourceKind::dailyLfp, ReportMode::afterSales, false},
                      LoadDuringSwitchCase{"rosterWhileOpinions", SourceKind::roster, ReportMode::opinions, false},
                      LoadDuringSwitchCase{"refusedWhileDelivery", SourceKind::dailyDelivery, ReportMode::delivery, true}),
    [](const auto& info) { return std::string(info.param.name); });

RecomputeCounts operator-(const RecomputeCounts& a, const RecomputeCounts& b) {
    // Filled by position, so the order has to follow the declaration of RecomputeCounts. A new
    // counter must be added here and in the output below, otherwise its changes go unnoticed.
    return {a.people - b.people,
            a.attendance - b.attendance,
            a.lineReports - b.lineReports,
            a.dailyReport - b.dailyReport,
            a.modelSuggestions - b.modelSuggestions,
            a.dailyMarkup - b.dailyMarkup,
            a.weeklyMarkup - b.weeklyMarkup};
}

std::ostream& operator<<(std::ostream& out, const RecomputeCounts& c) {
    return out << "{people " << c.people << ", attendance " << c.attendance << ", lineReports " << c.lineReports
               << ", dailyReport " << c.dailyReport << ", modelSuggestions " << c.modelSuggestions << ", dailyMarkup "
               << c.dailyMarkup << ", weeklyMarkup " << c.weeklyMarkup << "}";
}

struct RecomputeCase {
    const char* name;
    ReportMode start;  // daily: six files and a date; delivery: both tables, a report and its charts
    std::function<void(Workbench&)> change;
    // Counters left unnamed are expected to be zero. Another date costs one attendance, five line
    // reports (one for each call list), one daily report and its markup. A single new call list
    // costs one line report instead of five, and a new roster adds the list of people to the cost
    // of a new date.
    RecomputeCounts computed;  // by the change and the snapshot after it
};

class Recompute : public ::testing::TestWithParam<RecomputeCase> {};

// A derived value is computed again exactly when one of its inputs changed.
TEST_P(Recompute, ComputesWhatDependsOnTheChangedInputsOnly) {
    const RecomputeCase& c = GetParam();
    Workbench wb;
    if (c.start == ReportMode::daily) {
        wb.loadDaily();
        wb.dispatch(SetReportDate{"2025-11-03"});
    } else {
        wb.loadWeekly(c.start, DELIVERY);
        wb.dispatch(GenerateWeeklyReport{});
        wb.dispatch(ChartImagesRendered{std::get<RenderCharts>(wb.effects()[1]).reportId, "data:image/png;base64,QkFS",
                                        "data:image/png;base64,UElF"});
    }
    ASSERT_TRUE(wb.snap().preview);
    // Taken after the setup, so that the difference contains the work of the change alone. Loading
    // the files and drawing the first report have raised the counters already.
    const RecomputeCounts before = WorkbenchTestAccess::recomputeCounts(wb.model());
    c.change(wb);
    (void)wb.model().snapshot();  // reading again computes nothing more
    (void)wb.model().reportHtml();
    EXPECT_EQ(WorkbenchTestAccess::recomputeCounts(wb.model()) - before, c.computed);
    // Has to come after the comparison of the counters or work on a separate model, and here it
    // does both: the fresh copy does its computing in its own state.
    expectNothingStale(wb, c.name);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Recompute,
    ::testing::Values(
        RecomputeCase{"snapshotAndUnrelatedActions", ReportMode::daily,
                      [](Workbench& wb) {
                          wb.dispatch(CopyFinished{CopyState::done});
                          // The same date as in the setup. Since the value does not change,
                          // nothing depending on it may be computed again, even though the action
                          // was dispatched.
                          wb.dispatch(SetReportDate{"2025-11-03"});
                          wb.dispatch(CopyReport{});
                          wb.dispatch(DownloadReportHtml{});
                      },
                      {}},
        RecomputeCase{"reportDate", ReportMode::daily, [](Workbench& wb) { wb.dispatch(SetReportDate{"2025-11-04"}); },
                      {.attendance = 1, .lineReports = 5, .dailyReport = 1, .dailyMarkup = 1}},
        RecomputeCase{"oneCallList", ReportMode::daily, [](Workbench& wb) { wb.load(SourceKind::dailyLfp, "daily/lfp.csv"); },
                      {.lineReports = 1, .dailyReport = 1, .dailyMarkup = 1}},
        RecomputeCase{"refusedCallList", ReportMode::daily,
                      [](Workbench& wb) { wb.loadBytes(SourceKind::dailyLfp, "", "empty.csv"); }, {}},
        RecomputeCase{"roster", ReportMode::daily, [](Workbench& wb) { wb.load(SourceKind::roster, "daily/roster.csv"); },
                      {.people = 1, .attendance = 1, .lineReports = 5, .dailyReport = 1, .dailyMarkup = 1}},
        // The weekly tools leave the daily figures alone, and the way back shows them at once.
        RecomputeCase{"weeklyToolAndBack", ReportMode::daily,
                      [](Workbench& wb) {
                          wb.loadWeekly(ReportMode::delivery, DELIVERY);
                          wb.dispatch(GenerateWeeklyReport{});
                          wb.dispatch(SetModelName{"QX5"});
                          wb.dispatch(SwitchMode{ReportMode::daily});
                      },
                      // the suggestions of the empty slot and of the call list, the report's markup
                      {.modelSuggestions = 2, .weeklyMarkup = 1}},
        RecomputeCase{"weeklyFields", ReportMode::delivery,
                      [](Workbench& wb) {
                          // Name and dates are inputs of the next generation, not of the report
                          // shown. They change the settings in the snapshot but cost no new markup
                          // and no new suggestions.
                          wb.dispatch(SetModelName{"QX5"});
                          wb.dispatch(SetStartDate{"2025-06-01"});
                          wb.dispatch(CopyFinished{CopyState::fallback});
                      },
                      {}},
        RecomputeCase{"chartImages", ReportMode::delivery,
                      [](Workbench& wb) { wb.dispatch(ChartImagesRendered{1, "data:image/png;base64,TkVX", ""}); },
                      {.weeklyMarkup = 1}},
        RecomputeCase{"anotherReport", ReportMode::delivery, [](Workbench& wb) { wb.dispatch(GenerateWeeklyReport{}); },
                      {.weeklyMarkup = 1}},
        RecomputeCase{"anotherCallList", ReportMode::delivery, [](Workbench& wb) { wb.load(SourceKind::details, DELIVERY.details); },
                      {.modelSuggestions = 1}}),
    [](const auto& info) { return std::string(info.param.name); });

// A card is busy only for a load started in the tool shown: the weekly slots
// are shared by both weekly tools, and the daily slots outlive a switch.
struct BusyCardCase {
    const char* name;
    ReportMode startedIn;
    SourceKind slot;
    ReportMode via;  // shown between the start and the look
    ReportMode shown;
    // What the card of the slot must show after the last switch. A load counts as busy if its tool
    // is shown again, even when the trip through another tool emptied the slot in between.
    bool busy;
};

class BusyCard : public ::testing::TestWithParam<BusyCardCase> {};

TEST_P(BusyCard, OnlyForALoadOfTheToolShown) {
    const BusyCardCase& c = GetParam();
    Workbench wb;
    wb.dispatch(SwitchMode{c.startedIn});
    wb.dispatch(StartSlotLoad{c.slot});
    wb.dispatch(SwitchMode{c.via});
    wb.dispatch(SwitchMode{c.shown});
    for (const SlotCardView& card : wb.snap().slots) {
        // Looks at each card, not just the one loaded, so a busy mark on a neighbour fails too.
        // When delivery started the stats load and after-sales is shown, the stats card exists but
        // must be idle.
        EXPECT_EQ(card.loading, c.busy && card.slot == c.slot) << enumName(card.slot);
    }
    FinishSlotLoad failed;
    failed.slot = c.slot;
    // The finish names the tool that started the load, even if another one is shown now. The
    // matching entry has to be cleared either way, or the card would be busy for good once its
    // tool came back.
    failed.startedIn = c.startedIn;
    failed.readFailed = true;
    wb.dispatch(std::move(failed));
    for (const SlotCardView& card : wb.snap().slots) EXPECT_FALSE(card.loading) << enumName(card.slot);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BusyCard,
    ::testing::Values(
        BusyCardCase{"statsOfTheOtherWeeklyTool", ReportMode::delivery, SourceKind::stats, ReportMode::afterSales,
                     ReportMode::afterSales, false},
        BusyCardCase{"detailsOfTheOtherWeeklyTool", ReportMode::afterSales, SourceKind::details, ReportMode::delivery,
                     ReportMode::delivery, false},
        BusyCardCase{"dailyCardsDuringAWeeklyLoad", ReportMode::delivery, SourceKind::details, ReportMode::daily,
                     ReportMode::daily, false},
        BusyCardCase{"dailyLoadAfterARoundTrip", ReportMode::daily, SourceKind::roster, ReportMode::delivery,
                     ReportMode::daily, true},
        BusyCardCase{"weeklyLoadAfterARoundTrip", ReportMode::afterSales, SourceKind::stats, ReportMode::daily,
                     ReportMode::afterSales, true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace corvana
