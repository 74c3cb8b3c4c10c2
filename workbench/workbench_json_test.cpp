// The JSON forms that cross between the page and the workbench.
#include "workbench/workbench_json.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "intake/collator.h"
#include "output/drawing_json.h"
#include "output/message_json.h"
#include "test_support/read_file.h"

namespace corvana {
namespace {

using nlohmann::json;

// Each text the page may send, and the action it is.
TEST(ActionJson, ReadsEveryAction) {
    // The inner braces fill the FileLoad base. Its last two members stay empty because the message
    // declaration does not list them, so no JSON text can set them.
    FinishSlotLoad picked{{"清单.csv", 7, false, {}, {}}, SourceKind::details, ReportMode::delivery};
    FinishSlotLoad failed{{"a.csv", 0, true, {}, {}}, SourceKind::roster, ReportMode::daily};
    // Besides one text per action, the cases show that keys may come in any order, even with
    // "type" last, that an unknown key such as "extra" is ignored, and that an empty date is
    // accepted as text.
    const std::vector<std::pair<std::string, WorkbenchAction>> cases = {
        {R"({"type":"switchMode","mode":"afterSales"})", SwitchMode{ReportMode::afterSales}},
        {R"({"type":"startSlotLoad","slot":"dailyLowScore"})", StartSlotLoad{SourceKind::dailyLowScore}},
        {R"({"type":"finishSlotLoad","slot":"details","startedIn":"delivery","fileName":"清单.csv","buffer":7,
             "readFailed":false})",
         picked},
        {R"({"readFailed":true,"buffer":0,"fileName":"a.csv","startedIn":"daily","slot":"roster",
             "type":"finishSlotLoad"})",
         failed},
        {R"({"type":"setReportDate","date":"2025-11-03"})", SetReportDate{"2025-11-03"}},
        {R"({"type":"setStartDate","date":""})", SetStartDate{""}},
        {R"({"type":"setEndDate","date":"2025-06-08","extra":1})", SetEndDate{"2025-06-08"}},
        {R"({"type":"setModelName","name":"RQ6 \"X\""})", SetModelName{"RQ6 \"X\""}},
        {R"({"type":"generateWeeklyReport"})", GenerateWeeklyReport{}},
        {R"({"type":"chartImagesRendered","reportId":3,"bar":"data:image/png;base64,AA==","pie":""})",
         ChartImagesRendered{3, "data:image/png;base64,AA==", ""}},
        {R"({"type":"copyReport"})", CopyReport{}},
        {R"({"type":"copyFinished","state":"fallback"})", CopyFinished{CopyState::fallback}},
        {R"({"type":"downloadReportHtml"})", DownloadReportHtml{}},
    };
    // Equality of the variant covers both the kind of action and its fields, so a text read as the
    // wrong action fails even if the fields look alike.
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(messageFromJsonText<WorkbenchAction>(text, "action"), expected) << text;
    }
}

TEST(ActionJson, MalformedActionsAreRefusedWithWhereAndWhat) {
    // Each message starts with the path of the field and then says what is wrong. Values are not
    // converted: "3" is no number, 20251103 is no text, and 1.5 and 1e300 are no whole numbers
    // that fit reportId.
    const std::vector<std::pair<std::string, std::string>> bad = {
        {"", "action: not JSON"},
        {"not json", "action: not JSON"},
        {"[]", "action: not an object"},
        {R"({"mode":"daily"})", "action.type: missing"},
        {R"({"type":7})", "action.type: missing"},
        {R"({"type":"noSuchAction"})", "action.type: unknown value \"noSuchAction\""},
        {R"({"type":"switchMode"})", "action.mode: missing"},
        {R"({"type":"switchMode","mode":"monthly"})", "action.mode: unknown value \"monthly\""},
        {R"({"type":"startSlotLoad","slot":"Roster"})", "action.slot: unknown value \"Roster\""},
        {R"({"type":"finishSlotLoad","slot":"roster","fileName":"a.csv","buffer":0,"readFailed":false})",
         "action.startedIn: missing"},
        {R"({"type":"finishSlotLoad","slot":"roster","startedIn":"daily","fileName":"a.csv","buffer":0,
             "readFailed":"yes"})",
         "action.readFailed: not true or false"},
        {R"({"type":"setReportDate","date":20251103})", "action.date: not text"},
        {R"({"type":"chartImagesRendered","reportId":"3","bar":"","pie":""})", "action.reportId: not a whole number"},
        {R"({"type":"chartImagesRendered","reportId":1.5,"bar":"","pie":""})", "action.reportId: not a whole number"},
        {R"({"type":"chartImagesRendered","reportId":1e300,"bar":"","pie":""})",
         "action.reportId: not a whole number"},
        {R"({"type":"copyFinished","state":"idle?"})", "action.state: unknown value \"idle?\""},
    };
    for (const auto& [text, message] : bad) {
        try {
            messageFromJsonText<WorkbenchAction>(text, "action");
            // Reached only when nothing was thrown. The failure is recorded without leaving the
            // loop, so the remaining texts are still tried.
            ADD_FAILURE() << "accepted: " << text;
        } catch (const BadMessageJson& e) {
            // rfind from position 0 can match only at the start, so this is a prefix test: the
            // exception may add detail after the expected words.
            EXPECT_EQ(std::string(e.what()).rfind(message, 0), 0u) << text << " → " << e.what();
        }
    }
}

// The texts of the empty daily screen are pinned by the page's fixture
// (page/fixtures/daily_empty.json); here, the form of each part.
TEST(SnapshotJson, CarriesEveryPartOfTheScreen) {
    // Declared before the model, which takes it by reference, so that it is destroyed after it.
    const auto collator = makeZhCnCollator();
    WorkbenchModel model(*collator);
    const json daily = json::parse(messageToJsonText(model.snapshot()));
    EXPECT_EQ(daily["mode"], "daily");
    // The roster and the five daily lines; the two weekly slots are left out in this mode.
    EXPECT_EQ(daily["slots"].size(), 6u);
    EXPECT_EQ(daily["slots"][0]["slot"], "roster");
    EXPECT_EQ(daily["slots"][0]["ready"], false);
    // Settings carry one filled part per mode, and the other is null rather than absent.
    EXPECT_TRUE(daily["settings"]["daily"]["attendance"].is_object());
    EXPECT_TRUE(daily["settings"]["weekly"].is_null());
    EXPECT_EQ(daily["alert"], "");
    EXPECT_EQ(daily["emptyState"]["steps"][0], json::parse(R"({"number":"1","text":" 校验字段"})"));
    EXPECT_TRUE(daily["dashboard"].is_null());
    EXPECT_TRUE(daily["preview"].is_null());

    // The snapshot returned by dispatch already reflects the action, so no second call to
    // snapshot() is needed.
    const json weekly = json::parse(messageToJsonText(model.dispatch(SwitchMode{ReportMode::delivery}).snapshot));
    // Compares the whole object, so a field added to or dropped from the weekly settings fails
    // here. Both dates are empty after a mode switch, and generating is disabled while the tables
    // are missing.
    EXPECT_EQ(weekly["settings"]["weekly"],
              json::parse(R"({"startDate":"","endDate":"","model":{"value":"RQ6","placeholder":"例如 RQ6","suggestions":[]},
                              "generate":{"label":"生成完整交付周报","arrow":"→","enabled":false}})"));
    EXPECT_TRUE(weekly["settings"]["daily"].is_null());
}

TEST(SnapshotJson, SurvivesInvalidUtf8FromOutside) {
    const auto collator = makeZhCnCollator();
    WorkbenchModel model(*collator);
    model.dispatch(SwitchMode{ReportMode::delivery});
    // The byte FF occurs in no valid UTF-8 text. A model name or file content from outside may
    // hold such bytes, and the update must still be JSON that the page can parse.
    const std::string text = messageToJsonText(model.dispatch(SetModelName{"RQ\xff"}).snapshot);
    // EF BF BD is U+FFFD, the replacement character: the bad byte is replaced and the letters
    // before it survive.
    EXPECT_EQ(json::parse(text)["settings"]["weekly"]["model"]["value"], "RQ\xef\xbf\xbd");
}

TEST(EffectJson, EveryEffectHasItsForm) {
    const auto effectJson = [](const WorkbenchEffect& effect) { return json::parse(messageToJsonText(effect)); };
    EXPECT_EQ(effectJson(ScrollIntoView{80, "report-preview"}),
              json::parse(R"({"type":"scrollIntoView","delayMs":80,"elementId":"report-preview"})"));
    RenderCharts charts;
    charts.reportId = 2;
    // A drawing step travels as a flat array of its name, its text and its numbers. The empty text
    // of setSize leaves no element, so 1800 directly follows the name.
    charts.bar = {DrawOp{DrawOpKind::setSize, "", {1800, 940}}, DrawOp{DrawOpKind::fillText, "质量问题", {10, 20}}};
    EXPECT_EQ(effectJson(charts),
              json::parse(R"({"type":"renderCharts","reportId":2,"bar":[["setSize",1800,940],["fillText","质量问题",10,20]],
                              "pie":null})"));
    // With neither text nor numbers, the array holds the name alone. Until this assignment the pie
    // is unset and is sent as null.
    charts.pie = Drawing{DrawOp{DrawOpKind::beginPath, "", {}}};
    EXPECT_EQ(effectJson(charts)["pie"], json::parse(R"([["beginPath"]])"));
    EXPECT_EQ(effectJson(CopyToClipboard{"<!doctype html>", "report-preview", ".feishu-report"}),
              json::parse(R"({"type":"copyToClipboard","html":"<!doctype html>","elementId":"report-preview",
                              "reportSelector":".feishu-report"})"));
    EXPECT_EQ(effectJson(SaveFile{"6-2-6-8回访简报.html", "text/html;charset=utf-8", "<p>"}),
              json::parse(R"({"type":"saveFile","fileName":"6-2-6-8回访简报.html","mimeType":"text/html;charset=utf-8",
                              "content":"<p>"})"));
}

// The page keeps the last markup it got: an update carries the markup only
// when the shown report's revision changed since the last update.
TEST(WorkbenchPageUpdates, CarryTheMarkupOnlyWhenItsRevisionChanges) {
    const auto collator = makeZhCnCollator();
    WorkbenchModel model(*collator);
    WorkbenchPageUpdates updates;
    // The start sends "" rather than null, because null would tell the page to keep markup that it
    // does not have.
    const json start = json::parse(updates.whole(model));
    EXPECT_EQ(start["reportHtml"], "") << "the start names the (empty) markup";
    EXPECT_EQ(start["effects"], json::array());
    // A date alone makes no report, so the revision stays "" and nothing is sent. The same date is
    // needed below to find the day in the roster.
    EXPECT_TRUE(json::parse(updates.after(model, model.dispatch(SetReportDate{"2025-11-03"})))["reportHtml"].is_null());

    const std::string dir = CORVANA_SOURCE_DIR "/testdata/daily/";
    const std::vector<std::pair<SourceKind, std::string>> files = {
        {SourceKind::roster, "roster.csv"},          {SourceKind::dailyDelivery, "delivery.csv"},
        {SourceKind::dailyAfterSales, "after_sales.csv"}, {SourceKind::dailyLowScore, "low_score.csv"},
        {SourceKind::dailyLfp, "lfp.csv"},            {SourceKind::dailyFaultRepair, "fault_repair.csv"}};
    std::vector<json> seen;
    for (const auto& [slot, name] : files) {
        // The content is handed over directly with buffer 0. No StartSlotLoad comes first, which
        // the model accepts: its count of loads stays at zero.
        FinishSlotLoad load{{name, 0, false, test_support::readFile(dir + name), {}}, slot, ReportMode::daily};
        seen.push_back(json::parse(updates.after(model, model.dispatch(std::move(load)))));
    }
    // ASSERT ends the test here, since the checks below read a preview that would not exist.
    ASSERT_TRUE(model.snapshot().preview) << "the fixture's date is in its roster";
    // The daily report needs all six tables, so the first five updates carry no markup and only
    // the last one does. Writing i + 1 < size avoids the wrap-around of size() - 1 on an empty
    // list.
    for (std::size_t i = 0; i + 1 < seen.size(); ++i) EXPECT_TRUE(seen[i]["reportHtml"].is_null());
    const json shown = seen.back();
    EXPECT_EQ(shown["reportHtml"], std::string(model.reportHtml()));
    EXPECT_EQ(std::string(model.reportHtml()).rfind("<article class=\"feishu-report daily-report\"", 0), 0u);
    EXPECT_EQ(shown["snapshot"]["preview"]["elementId"], "report-preview");
    // The revision is a 64-bit hash written as 16 hex digits, with leading zeros kept.
    EXPECT_EQ(shown["snapshot"]["preview"]["reportRevision"].get<std::string>().size(), 16u);

    // Edits that leave the report as it is send no markup; a new date does.
    EXPECT_TRUE(json::parse(updates.after(model, model.dispatch(CopyFinished{CopyState::done})))["reportHtml"].is_null());
    // Setting the same date again yields the same markup and hence the same revision.
    EXPECT_TRUE(json::parse(updates.after(model, model.dispatch(SetReportDate{"2025-11-03"})))["reportHtml"].is_null());
    // The weekly tool has no report yet, so the page is told to clear its markup: "" is a change,
    // unlike null.
    const json away = json::parse(updates.after(model, model.dispatch(SwitchMode{ReportMode::delivery})));
    EXPECT_EQ(away["reportHtml"], "");
    // The daily tables survive the switch, so the same report returns. Its markup is sent again
    // because the last revision handed out was "".
    const json back = json::parse(updates.after(model, model.dispatch(SwitchMode{ReportMode::daily})));
    EXPECT_EQ(back["reportHtml"], shown["reportHtml"]);
    EXPECT_EQ(back["snapshot"]["preview"]["reportRevision"], shown["snapshot"]["preview"]["reportRevision"]);
    // A new start sends the markup again.
    EXPECT_EQ(json::parse(updates.whole(model))["reportHtml"], shown["reportHtml"]);
}

}  // namespace
}  // namespace corvana
