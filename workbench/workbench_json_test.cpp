// The JSON forms that cross between the page and the workbench.
#include "workbench/workbench_json.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "intake/collator.h"

namespace corvana {
namespace {

using nlohmann::json;

// Every action reads back from its own JSON form.
TEST(ActionJson, EveryActionRoundTrips) {
    const std::vector<std::string> texts = {
        R"({"type":"switchMode","mode":"afterSales"})",
        R"({"type":"startSlotLoad","slot":"dailyLowScore"})",
        R"({"type":"finishSlotLoad","slot":"details","startedIn":"delivery","fileName":"清单.csv"})",
        R"({"type":"finishSlotLoad","slot":"roster","startedIn":"daily","fileName":"a.csv","readFailed":true})",
        R"({"type":"setReportDate","date":"2025-11-03"})",
        R"({"type":"setStartDate","date":""})",
        R"({"type":"setEndDate","date":"2025-06-08"})",
        R"({"type":"setModelName","name":"RQ6 \"X\""})",
        R"({"type":"generateWeeklyReport"})",
        R"({"type":"chartImagesRendered","reportId":3,"bar":"data:image/png;base64,AA==","pie":""})",
        R"({"type":"copyReport"})",
        R"({"type":"copyFinished","state":"fallback"})",
        R"({"type":"downloadReportHtml"})",
    };
    for (const std::string& text : texts) {
        EXPECT_EQ(actionToJson(actionFromJson(text)), text);
    }
}

TEST(ActionJson, TheFileBytesTravelBesideTheText) {
    const WorkbenchAction a = actionFromJson(
        R"({"type":"finishSlotLoad","slot":"stats","startedIn":"afterSales","fileName":"s.csv"})", "日期,外呼量\n");
    const auto& load = std::get<FinishSlotLoad>(a);
    EXPECT_EQ(load.slot, SourceKind::stats);
    EXPECT_EQ(load.startedIn, ReportMode::afterSales);
    EXPECT_EQ(load.fileName, "s.csv");
    EXPECT_EQ(load.bytes, "日期,外呼量\n");
    EXPECT_FALSE(load.readFailed);
    // A failed read carries none.
    const auto failed = std::get<FinishSlotLoad>(actionFromJson(
        R"({"type":"finishSlotLoad","slot":"stats","startedIn":"delivery","fileName":"s.csv","readFailed":true})", "x"));
    EXPECT_TRUE(failed.readFailed);
    EXPECT_EQ(failed.bytes, "");
}

TEST(ActionJson, MalformedActionsAreRefused) {
    const std::vector<std::string> bad = {
        "",
        "not json",
        "[]",
        R"({"mode":"daily"})",
        R"({"type":7})",
        R"({"type":"noSuchAction"})",
        R"({"type":"switchMode"})",
        R"({"type":"switchMode","mode":"monthly"})",
        R"({"type":"startSlotLoad","slot":"Roster"})",
        R"({"type":"finishSlotLoad","slot":"roster","fileName":"a.csv"})",
        R"({"type":"setReportDate","date":20251103})",
        R"({"type":"chartImagesRendered","reportId":"3","bar":"","pie":""})",
        R"({"type":"chartImagesRendered","reportId":1.5,"bar":"","pie":""})",
        R"({"type":"copyFinished","state":"idle?"})",
    };
    for (const std::string& text : bad) {
        EXPECT_THROW(actionFromJson(text), BadActionJson) << text;
    }
}

TEST(SnapshotJson, CarriesEveryPartOfTheScreen) {
    const auto collator = makeZhCnCollator();
    WorkbenchModel model(*collator);
    const json daily = json::parse(snapshotToJson(model.snapshot()));
    EXPECT_EQ(daily["mode"], "daily");
    EXPECT_EQ(daily["hero"]["report"], "回访日报");
    EXPECT_EQ(daily["slots"].size(), 6u);
    EXPECT_EQ(daily["slots"][0],
              json::parse(R"({"slot":"roster","title":"满意度回访班表","hint":"B列为姓名，日期列填写班次或休班",
                              "ready":false,"loading":false,"fileName":"","rowCount":"","buttonText":"选择文件"})"));
    EXPECT_EQ(daily["settings"]["daily"]["attendance"],
              json::parse(R"({"ready":false,"caption":"等待选择班表内日期","figure":"—",
                              "detail":"六份数据上传完成后自动生成日报"})"));
    EXPECT_TRUE(daily["settings"]["weekly"].is_null());
    EXPECT_EQ(daily["alert"], "");
    EXPECT_EQ(daily["emptyState"]["steps"][0], json::parse(R"({"number":"1","text":" 校验字段"})"));
    EXPECT_TRUE(daily["dashboard"].is_null());
    EXPECT_TRUE(daily["preview"].is_null());

    const json weekly = json::parse(dispatchResultToJson(model.dispatch(SwitchMode{ReportMode::delivery})));
    EXPECT_EQ(weekly["effects"], json::array());
    EXPECT_EQ(weekly["snapshot"]["settings"]["weekly"],
              json::parse(R"({"startDate":"","endDate":"","model":{"value":"RQ6","placeholder":"例如 RQ6","suggestions":[]},
                              "generate":{"text":"生成完整交付周报 →","enabled":false}})"));
    EXPECT_TRUE(weekly["snapshot"]["settings"]["daily"].is_null());
}

TEST(SnapshotJson, SurvivesInvalidUtf8FromOutside) {
    const auto collator = makeZhCnCollator();
    WorkbenchModel model(*collator);
    model.dispatch(SwitchMode{ReportMode::delivery});
    const std::string text = snapshotToJson(model.dispatch(SetModelName{"RQ\xff"}).snapshot);
    EXPECT_EQ(json::parse(text)["settings"]["weekly"]["model"]["value"], "RQ\xef\xbf\xbd");
}

TEST(EffectJson, EveryEffectHasItsForm) {
    EXPECT_EQ(json::parse(effectToJson(ScrollIntoView{80, "report-preview"})),
              json::parse(R"({"type":"scrollIntoView","delayMs":80,"elementId":"report-preview"})"));
    RenderCharts charts;
    charts.reportId = 2;
    charts.bar = {DrawOp{DrawOpKind::setSize, "", {1800, 940}}, DrawOp{DrawOpKind::fillText, "质量问题", {10, 20}}};
    EXPECT_EQ(json::parse(effectToJson(charts)),
              json::parse(R"({"type":"renderCharts","reportId":2,"bar":[["setSize",1800,940],["fillText","质量问题",10,20]],
                              "pie":null})"));
    charts.pie = Drawing{DrawOp{DrawOpKind::beginPath, "", {}}};
    EXPECT_EQ(json::parse(effectToJson(charts))["pie"], json::parse(R"([["beginPath"]])"));
    EXPECT_EQ(json::parse(effectToJson(CopyToClipboard{"<!doctype html>", "report-preview"})),
              json::parse(R"({"type":"copyToClipboard","html":"<!doctype html>","elementId":"report-preview"})"));
    EXPECT_EQ(json::parse(effectToJson(SaveFile{"6-2-6-8回访简报.html", "text/html;charset=utf-8", "<p>"})),
              json::parse(R"({"type":"saveFile","fileName":"6-2-6-8回访简报.html","mimeType":"text/html;charset=utf-8",
                              "content":"<p>"})"));
}

}  // namespace
}  // namespace corvana
