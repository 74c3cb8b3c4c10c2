// The open-feedback screen, action by action: imports and their failures, a
// run driven by the service's answers, the card changes, the download, and
// the page's updates that send only what changed.
#include "opinions/opinion_model.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "opinions/opinion_json.h"
#include "opinions/opinion_state.h"
#include "output/json_text.h"
#include "output/message_json.h"
#include "screen/fresh_copy.h"

namespace corvana {
namespace {

// Kept as std::string so that the helpers and expectations below can join the header with string
// literals by `+`.
const std::string SOURCE(OPINION_SOURCE_HEADER);
const std::string TARGET(OPINION_TARGET_HEADER);

// A file of `rows` data rows with Q9 text in the rows `withQ9` says yes to.
template <class Has>
std::string opinionCsv(int rows, Has withQ9) {
    // The header is row 1 of the file, so data row i becomes sheet row i + 2: the first record,
    // SO0, is known as "row-2" in the tests below.
    std::string csv = "订单号," + SOURCE + ",问题标签," + TARGET + "\n";
    for (int i = 0; i < rows; ++i) {
        // Each target cell starts as "旧". A download can then show which rows were overwritten and
        // which kept what the file had.
        csv += "SO" + std::to_string(i) + "," + (withQ9(i) ? "意见" + std::to_string(i) : "") + ",标签,旧\n";
    }
    return csv;
}
std::string csvWithRecords(int n) {
    return opinionCsv(n, [](int) { return true; });
}

// One item per record of a request, each "rewrite" at confidence 0.9, unless
// `action` says otherwise.
std::string answerTo(const std::string& requestBody, const std::string& action = "rewrite") {
    // The items are built from the records in the request body itself, so ids and row numbers
    // match whatever batch was asked for. Record 0 of `csvWithRecords` has Q9 "意见0" and comes back
    // as "新：意见0"; with the action "blank" the text is empty.
    Json results = Json::array();
    const Json request = Json::parse(requestBody);
    for (const Json& record : request.at("records")) {
        results.push_back({{"id", record.at("id")},
                           {"rowNumber", record.at("rowNumber")},
                           {"q9", record.at("q9")},
                           {"problemTag", record.at("problemTag")},
                           {"action", action},
                           {"rewrittenText", action == "blank" ? "" : "新：" + record.at("q9").get<std::string>()},
                           {"confidence", 0.9},
                           {"reasonCode", "ok"}});
    }
    return jsonText(Json{{"results", results}});
}

std::string resultsBody(const std::vector<Json>& items) { return jsonText(Json{{"results", items}}); }

// One hand-made answer item, for tests that need a certain action, text or confidence. The caller
// must give the id and the row that belong together, "row-2" with 2 for the first record. The Q9
// here is a fixed text and does not match the imported one.
Json item(const std::string& id, long long row, const std::string& action, const std::string& text,
          double confidence = 0.9) {
    return {{"id", id}, {"rowNumber", row}, {"q9", "原文"}, {"problemTag", ""}, {"action", action},
            {"rewrittenText", text}, {"confidence", confidence}, {"reasonCode", "ok"}};
}

// The screen driven as the page drives it, with the page's copy of the cards
// and of the shown ids kept from the updates.
class Screen {
public:
    // The page's copy begins with a whole update, so that the later ones, which carry only
    // changes, have something to build on.
    Screen() { apply(updates_.whole(model_)); }

    // Runs one action through the model and then through the page updates, as one step. The result
    // returned is a reference to `last_`, which the next dispatch overwrites: a test that needs an
    // old value later must copy it.
    OpinionModel::Result& dispatch(OpinionAction action) {
        last_ = model_.dispatch(std::move(action));
        for (const OpinionEffect& effect : last_.effects) {
            // Kept until another request replaces it, so a test can tick a card or change the
            // access code in between and still answer the request that is pending.
            if (const auto* send = std::get_if<SendRewriteRequest>(&effect)) request_ = *send;
        }
        // `after` is handed a copy of the result, which leaves `last_` whole for the test to look
        // at.
        lastUpdate_ = Json::parse(updates_.after(model_, OpinionModel::Result(last_)));
        apply(lastUpdate_);
        return last_;
    }
    // Two dispatches, as on the page: one when the file is chosen, one when it is read. Afterwards
    // `last_` and `lastUpdate_` hold the outcome of the second only.
    void import(const std::string& fileName, const std::string& csv) {
        dispatch(StartOpinionImport{});
        dispatch(FinishOpinionImport{{fileName, 0, false, csv, std::nullopt}});
    }
    // The request asked for last.
    const SendRewriteRequest& request() const { return request_.value(); }
    // Answers the last request as a well-behaved service would.
    OpinionModel::Result& answer(const std::string& action = "rewrite") {
        const SendRewriteRequest send = request();
        return dispatch(RewriteAnswered{send.requestId, 200, answerTo(send.body, action)});
    }
    // Plays a run to its end with good answers. The loop goes on as long as the latest dispatch
    // asked for another request: 40 records take three answers, for 15, 15 and 10. With no records
    // the start gives no request and the loop body never runs.
    void importAndRun(int records) {
        import("回访.csv", csvWithRecords(records));
        dispatch(StartRewriteRun{});
        while (asksForARequest()) answer();
    }
    // Looks at the latest dispatch only, unlike `request()`, which still returns a request from
    // earlier on. The loop above would not end if it went by `request_`.
    bool asksForARequest() const {
        for (const OpinionEffect& effect : last_.effects) {
            if (std::holds_alternative<SendRewriteRequest>(effect)) return true;
        }
        return false;
    }

    const OpinionSnapshot& snapshot() const { return last_.snapshot; }
    const OpinionModel& model() const { return model_; }
    const Json& lastUpdate() const { return lastUpdate_; }
    // Reads the card from the page's copy, not from the model, so a card that changed without
    // being sent shows its old state here. An id that was never sent throws.
    OpinionCardView card(const std::string& id) const { return messageOf(cards_.at(id)); }
    const std::vector<std::string>& shownIds() const { return shownIds_; }
    // The ids of the cards the latest update carried, in the order sent. An empty list means that
    // the action sent no card.
    std::vector<std::string> updatedCardIds() const {
        std::vector<std::string> ids;
        for (const Json& card : lastUpdate_.at("cards")) ids.push_back(card.at("id"));
        return ids;
    }

private:
    // Every field is read with `at`, so a card sent without one of them throws instead of passing
    // with a default value.
    static OpinionCardView messageOf(const Json& card) {
        OpinionCardView view;
        view.id = card.at("id");
        view.action = card.at("action");
        view.rowLabel = card.at("rowLabel");
        view.pill = card.at("pill");
        view.confidence = card.at("confidence");
        view.problemTag = card.at("problemTag");
        view.text = card.at("text");
        view.placeholder = card.at("placeholder");
        view.status = card.at("status");
        view.warning = card.at("warning");
        view.selected = card.at("selected");
        view.selectable = card.at("selectable");
        return view;
    }
    void apply(const std::string& text) { apply(Json::parse(text)); }
    void apply(const Json& update) {
        // Forgetting comes before adding, because one update can do both: a whole update sets
        // `forgetCards` and also brings every card. The other way round would wipe the cards just
        // received.
        if (update.at("forgetCards").get<bool>()) cards_.clear();
        for (const Json& card : update.at("cards")) cards_[card.at("id")] = card;
        // Null means that the shown ids are as before; an empty array means that nothing is shown
        // now. The two must stay apart, or an emptied list would keep its old ids.
        if (!update.at("shownIds").is_null()) shownIds_ = update.at("shownIds").get<std::vector<std::string>>();
    }

    // Declared before `last_`, whose initializer calls `model_.snapshot()`. Members are
    // initialized in the order declared, so moving `last_` above the model would read an
    // unconstructed one.
    OpinionModel model_;
    OpinionPageUpdates updates_;
    OpinionModel::Result last_{model_.snapshot(), {}, {}};
    std::optional<SendRewriteRequest> request_;
    Json lastUpdate_;
    std::map<std::string, Json> cards_;
    std::vector<std::string> shownIds_;
};

// Puts each tab into one string, label, count and a star on the active one, as in "全部40*". The
// snapshot must have results, since the optional part is read without a check.
std::vector<std::string> tabTexts(const OpinionSnapshot& s) {
    std::vector<std::string> texts;
    for (const OpinionTabView& tab : s.results->tabs) texts.push_back(tab.label + tab.count + (tab.active ? "*" : ""));
    return texts;
}

TEST(OpinionModel, EmptyScreen) {
    const OpinionSnapshot s = OpinionModel().snapshot();
    EXPECT_FALSE(s.drop.ready);
    EXPECT_EQ(s.drop.title, "选择开放意见CSV");
    EXPECT_EQ(s.drop.detail, "必须包含“Q9备注/用户其他的意见和建议”和“修改后开放意见”表头");
    EXPECT_EQ(s.process.label, "开始整理开放意见");
    EXPECT_EQ(s.process.arrow, "→");
    EXPECT_FALSE(s.process.enabled);
    EXPECT_FALSE(s.process.progressPercent);
    EXPECT_EQ(s.message, "");
    EXPECT_EQ(s.rules, (std::vector<std::string>{"排除纯车辆、OTA、厂家建议", "保留门店服务、维修质量和配件等待",
                                                 "删除客服过程与“用户表示”等套话", "疑问句改建议，没有建议时谨慎补充",
                                                 "低置信度、超长或违规结果转人工复核"}));
    EXPECT_FALSE(s.results);
}

TEST(OpinionModel, ImportShowsRowsAndRecords) {
    Screen screen;
    // Rows 0, 3 and 4 have Q9 text and the other seven have none, hence 10 rows and 3 records in
    // the detail line.
    screen.import("回访.csv", opinionCsv(10, [](int i) { return i == 0 || i == 3 || i == 4; }));
    const OpinionSnapshot& s = screen.snapshot();
    EXPECT_TRUE(s.drop.ready);
    EXPECT_EQ(s.drop.title, "回访.csv");
    EXPECT_EQ(s.drop.detail, "共 10 行，识别到 3 条有效Q9");
    EXPECT_TRUE(s.process.enabled);
    EXPECT_EQ(s.message, "");
}

TEST(OpinionModel, ImportFailures) {
    struct Case {
        const char* what;
        FinishOpinionImport load;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"an empty file", {"a.csv", 0, false, "\n\n", std::nullopt}, "CSV文件为空"},
        {"no source column", {"a.csv", 0, false, "订单号," + TARGET + "\n1,x\n", std::nullopt},
         "未找到“Q9备注/用户其他的意见和建议”表头"},
        {"no target column", {"a.csv", 0, false, "订单号," + SOURCE + "\n1,x\n", std::nullopt},
         "未找到“修改后开放意见”表头"},
        {"no Q9 text", {"a.csv", 0, false, opinionCsv(3, [](int) { return false; }), std::nullopt},
         "Q9原始意见列中没有需要处理的内容"},
        {"a failed read", {"a.csv", 0, true, "", std::nullopt}, "CSV读取失败"},
        {"a refusal without words", {"a.csv", 0, false, "", ReadTable{nullptr, ""}}, "CSV读取失败"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Screen screen;
        // Each case starts from a screen with an access code and a finished run, so that the
        // failed import has something to clear and something to keep.
        screen.dispatch(SetOpinionFilter{OpinionFilter::review});
        screen.dispatch(SetAccessCode{"code-7"});
        screen.importAndRun(3);
        ASSERT_TRUE(screen.snapshot().results);
        // An import empties the screen in two steps: the results go as soon as it starts, the
        // table only once the new file turns out unusable. Between the two the drop area still
        // shows the old file as ready.
        screen.dispatch(StartOpinionImport{});
        EXPECT_FALSE(screen.snapshot().results) << "a new import empties the list at once";
        EXPECT_TRUE(screen.snapshot().drop.ready) << "the table stays until the file is read";
        screen.dispatch(c.load);
        const OpinionSnapshot& s = screen.snapshot();
        EXPECT_EQ(s.message, c.message);
        EXPECT_FALSE(s.drop.ready);
        EXPECT_EQ(s.drop.title, "选择开放意见CSV");
        EXPECT_FALSE(s.process.enabled);
        EXPECT_FALSE(s.results);
        EXPECT_EQ(s.accessCode, "code-7") << "an import leaves the access code";
        // With the old table gone there is nothing to run on and nothing to save, so neither
        // action may bring the old file back.
        screen.dispatch(StartRewriteRun{});
        EXPECT_TRUE(screen.dispatch(DownloadOpinionCsv{}).effects.empty());
        screen.import("b.csv", csvWithRecords(2));
        EXPECT_EQ(screen.snapshot().message, "") << "the next import clears the message";
    }
}

// Follows a run request by request. The model sends one batch, waits for its answer and then asks
// for the next, so each pass checks the state while waiting, answers, and checks what the list has
// gained.
TEST(OpinionModel, RunOfFortyRecordsInThreeBatches) {
    Screen screen;
    screen.import("回访.csv", csvWithRecords(40));
    screen.dispatch(SetAccessCode{" code 7 "});
    screen.dispatch(StartRewriteRun{});
    struct Step {
        std::string label;
        double percent;
        std::size_t batch;
        std::size_t shownAfter;
    };
    // Progress counts records already answered, not those on their way: 15 of 40 is 37.5 percent
    // and 30 of 40 is 75. The last batch has the 10 left over.
    const std::vector<Step> steps = {{"AI处理中 0/40", 0, 15, 15}, {"AI处理中 15/40", 37.5, 15, 30},
                                     {"AI处理中 30/40", 75, 10, 40}};
    long long lastRequest = 0;
    // Row 2 is the first below the header. As every row of this file has a record, the batches
    // start at rows 2, 17 and 32.
    long long firstRow = 2;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.label);
        // A reference into the screen's latest result, so it has to be read before `answer()`
        // below replaces that result.
        const OpinionSnapshot& s = screen.snapshot();
        EXPECT_EQ(s.process.label, step.label);
        EXPECT_EQ(s.process.progressPercent, step.percent);
        EXPECT_FALSE(s.process.enabled);
        const SendRewriteRequest send = screen.request();
        EXPECT_GT(send.requestId, lastRequest);
        lastRequest = send.requestId;
        EXPECT_EQ(send.delayMs, 0);
        EXPECT_EQ(send.timeoutMs, REWRITE_TIMEOUT_MS);
        EXPECT_EQ(send.path, REWRITE_PATH);
        // The code goes to the header builder just as typed, with its surrounding spaces; the
        // model does not trim it first.
        EXPECT_EQ(send.headers, rewriteRequestHeaders(" code 7 "));
        const Json records = Json::parse(send.body).at("records");
        EXPECT_EQ(records.size(), step.batch);
        EXPECT_EQ(records.at(0).at("rowNumber"), firstRow);
        firstRow += 15;
        screen.answer();
        EXPECT_EQ(screen.shownIds().size(), step.shownAfter) << "the list grows batch by batch";
    }
    EXPECT_TRUE(screen.snapshot().process.enabled);
}

TEST(OpinionModel, RunEndsWithEveryResultShown) {
    Screen screen;
    screen.importAndRun(40);
    const OpinionSnapshot& s = screen.snapshot();
    EXPECT_EQ(s.process.label, "开始整理开放意见");
    EXPECT_FALSE(s.process.progressPercent);
    EXPECT_TRUE(s.process.enabled);
    EXPECT_EQ(s.message, "");
    // The number in the download text counts ticked rows. Here each answer is a rewrite at 0.9,
    // which arrives ticked, so all 40 count.
    EXPECT_EQ(s.results->downloadText, "下载已整理CSV（40条）");
    EXPECT_TRUE(s.results->downloadEnabled);
    EXPECT_EQ(tabTexts(s), (std::vector<std::string>{"全部40*", "已改写40", "已排除0", "待复核0"}));
    EXPECT_EQ(screen.shownIds().size(), 40u);
    EXPECT_EQ(screen.shownIds().front(), "row-2");
    EXPECT_EQ(screen.shownIds().back(), "row-41");
}

TEST(OpinionModel, FailureInTheSecondBatchKeepsTheFirst) {
    Screen screen;
    screen.import("回访.csv", csvWithRecords(40));
    screen.dispatch(StartRewriteRun{});
    screen.answer();
    const SendRewriteRequest second = screen.request();
    // A 401 ends the run at once, without another try, unlike the 503 in the retry test. The 15
    // rows of the first batch stay, can be downloaded and are counted in the message.
    screen.dispatch(RewriteAnswered{second.requestId, 401, ""});
    const OpinionSnapshot& s = screen.snapshot();
    EXPECT_EQ(s.message, "处理失败（401）。已完成 15/40 条，可稍后重新处理。");
    EXPECT_TRUE(screen.snapshot().process.enabled);
    EXPECT_EQ(s.process.label, "开始整理开放意见");
    EXPECT_EQ(screen.shownIds().size(), 15u);
    EXPECT_EQ(s.results->downloadText, "下载已整理CSV（15条）");
    // The failed request's id is no longer awaited, so even a complete, valid answer under that id
    // asks for nothing and adds no rows.
    EXPECT_TRUE(screen.dispatch(RewriteAnswered{second.requestId, 200, answerTo(second.body)}).effects.empty());
    EXPECT_EQ(screen.shownIds().size(), 15u) << "an answer after the failure goes nowhere";
}

// The first results of a run, and a run's failure, are brought into view; the
// later batches are not, and neither is anything an import or a card does.
TEST(OpinionModel, BringsTheFirstResultsAndAFailureIntoView) {
    using Scrolls = std::vector<std::string>;
    const Scrolls toResults = {"80 ms, " + std::string(OPINION_RESULTS_ELEMENT_ID)};
    const Scrolls toMessage = {"80 ms, " + std::string(OPINION_MESSAGE_ELEMENT_ID)};
    // Turns the scroll effects of a result into text such as "80 ms, " and the element's id, and
    // skips other effects. One comparison then covers delay, target and number of scrolls.
    const auto scrolls = [](const OpinionModel::Result& result) {
        Scrolls found;
        for (const OpinionEffect& effect : result.effects) {
            if (const auto* scroll = std::get_if<ScrollIntoView>(&effect)) {
                found.push_back(std::to_string(scroll->delayMs) + " ms, " + scroll->elementId);
            }
        }
        return found;
    };
    Screen screen;
    screen.import("回访.csv", csvWithRecords(40));
    EXPECT_EQ(screen.snapshot().messageElementId, OPINION_MESSAGE_ELEMENT_ID);
    EXPECT_TRUE(scrolls(screen.dispatch(StartRewriteRun{})).empty());
    EXPECT_EQ(scrolls(screen.answer()), toResults);
    EXPECT_EQ(screen.snapshot().results->elementId, OPINION_RESULTS_ELEMENT_ID);
    EXPECT_TRUE(scrolls(screen.answer()).empty()) << "the second batch";
    EXPECT_TRUE(scrolls(screen.dispatch(SetOpinionSelected{"row-2", false})).empty());
    // `request()` still gives the third batch's request here, as the tick change above asked for
    // none.
    EXPECT_EQ(scrolls(screen.dispatch(RewriteAnswered{screen.request().requestId, 401, ""})), toMessage)
        << "the third batch fails";

    // A run that fails before any result.
    EXPECT_TRUE(scrolls(screen.dispatch(StartRewriteRun{})).empty());
    EXPECT_EQ(scrolls(screen.dispatch(RewriteAnswered{screen.request().requestId, 401, ""})), toMessage);
    // A refused import shows its message where the user just chose the file.
    screen.dispatch(StartOpinionImport{});
    // The file has neither of the two required headers, so it is refused with a message, yet no
    // scroll is asked for.
    EXPECT_TRUE(scrolls(screen.dispatch(FinishOpinionImport{{"x.csv", 0, false, "a,b\n1,2\n", std::nullopt}})).empty());
    EXPECT_FALSE(screen.snapshot().message.empty());
}

TEST(OpinionModel, OutcomesWithoutAnAnswer) {
    struct Case {
        RewriteUnanswered outcome;
        std::string message;
    };
    // The 0 is a placeholder for the request id, which is known only once the run is going. The
    // other fields are the error text and whether the time ran out.
    const std::vector<Case> cases = {
        {{0, "", true}, "改写服务120秒内没有应答。已完成 15/20 条，可稍后重新处理。"},
        {{0, "Failed to fetch", false}, "无法连接改写服务：网络连接失败或连接中断。已完成 15/20 条，可稍后重新处理。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        Screen screen;
        screen.import("回访.csv", csvWithRecords(20));
        screen.dispatch(StartRewriteRun{});
        screen.answer();
        RewriteUnanswered outcome = c.outcome;
        // Without the awaited id the model would ignore the outcome and the run would go on
        // waiting.
        outcome.requestId = screen.request().requestId;
        const OpinionModel::Result& failed = screen.dispatch(outcome);
        // One effect also means that no request was sent: neither a timeout nor a lost connection
        // is tried again by itself. The assertion stops the test before `effects[0]` is read from
        // an empty list.
        ASSERT_EQ(failed.effects.size(), 1u) << "only the message brought into view";
        EXPECT_EQ(std::get<ScrollIntoView>(failed.effects[0]).elementId, OPINION_MESSAGE_ELEMENT_ID);
        EXPECT_EQ(screen.snapshot().message, c.message);
        EXPECT_TRUE(screen.snapshot().process.enabled);
    }
}

TEST(OpinionModel, RetryWaitsAndIgnoresTheEarlierRequest) {
    Screen screen;
    screen.import("回访.csv", csvWithRecords(3));
    screen.dispatch(StartRewriteRun{});
    const SendRewriteRequest first = screen.request();
    // A 503 is tried again: the same body after 2000 ms, under a new request id. The new id is
    // what lets the model tell a late answer to the first try from the one it waits for.
    screen.dispatch(RewriteAnswered{first.requestId, 503, ""});
    const SendRewriteRequest retry = screen.request();
    EXPECT_EQ(retry.delayMs, 2000);
    EXPECT_NE(retry.requestId, first.requestId);
    EXPECT_EQ(retry.body, first.body);
    EXPECT_TRUE(screen.dispatch(RewriteAnswered{first.requestId, 200, answerTo(first.body)}).effects.empty());
    EXPECT_FALSE(screen.snapshot().results) << "an answer to the earlier request is ignored";
    // The run is still waiting: the ignored answer neither ended it nor moved its progress,
    // although its body was valid for all 3 records.
    EXPECT_EQ(screen.snapshot().process.label, "AI处理中 0/3");
    screen.dispatch(RewriteAnswered{retry.requestId, 200, answerTo(retry.body)});
    EXPECT_EQ(screen.shownIds().size(), 3u);
    EXPECT_EQ(screen.snapshot().process.label, "开始整理开放意见");
}

TEST(OpinionModel, NoRunWithoutRecordsOrDuringARun) {
    Screen screen;
    EXPECT_TRUE(screen.dispatch(StartRewriteRun{}).effects.empty());
    screen.import("回访.csv", csvWithRecords(3));
    screen.dispatch(StartRewriteRun{});
    const SendRewriteRequest awaited = screen.request();
    // A second start during a run is dropped and does not begin again. The request id copied above
    // therefore stays the awaited one, and its answer completes the run.
    EXPECT_TRUE(screen.dispatch(StartRewriteRun{}).effects.empty());
    EXPECT_EQ(screen.snapshot().process.label, "AI处理中 0/3");
    screen.dispatch(RewriteAnswered{awaited.requestId, 200, answerTo(awaited.body)});
    EXPECT_EQ(screen.shownIds().size(), 3u) << "the run goes on with the request it waited for";
}

TEST(OpinionModel, AccessCodeIsFixedWhenTheRunStarts) {
    Screen screen;
    screen.import("回访.csv", csvWithRecords(20));
    // Twenty records make two batches, so the code can be changed between the first request and
    // the second.
    screen.dispatch(StartRewriteRun{});
    EXPECT_EQ(screen.request().headers, rewriteRequestHeaders("")) << "an empty code sends no header";
    screen.dispatch(SetAccessCode{"new code"});
    EXPECT_EQ(screen.snapshot().accessCode, "new code");
    screen.answer();
    // The snapshot shows the new code at once, but the second batch still goes out with the
    // headers fixed at the start. Only the next run picks the new code up.
    EXPECT_EQ(screen.request().headers, rewriteRequestHeaders(""));
    screen.answer();
    screen.dispatch(StartRewriteRun{});
    EXPECT_EQ(screen.request().headers, rewriteRequestHeaders("new code"));
}

TEST(OpinionModel, ACodeNoHeaderCanCarryStartsNoRun) {
    Screen screen;
    screen.import("回访.csv", csvWithRecords(3));
    // These characters cannot go into a request header, so the start is refused before any request
    // is made and the reason appears as the message.
    screen.dispatch(SetAccessCode{"访问码"});
    EXPECT_TRUE(screen.dispatch(StartRewriteRun{}).effects.empty());
    EXPECT_EQ(screen.snapshot().message, UNSENDABLE_ACCESS_CODE_MESSAGE);
    EXPECT_EQ(screen.snapshot().process.label, "开始整理开放意见") << "no run is under way";
    screen.dispatch(SetAccessCode{"abc"});
    screen.dispatch(StartRewriteRun{});
    EXPECT_EQ(screen.request().headers, rewriteRequestHeaders("abc"));
    EXPECT_EQ(screen.snapshot().message, "") << "the next run clears the message";
}

TEST(OpinionModel, NewImportAbandonsTheRun) {
    Screen screen;
    screen.import("a.csv", csvWithRecords(20));
    screen.dispatch(StartRewriteRun{});
    screen.answer();
    // The second batch's request of the first file, still unanswered when the new import starts.
    // Its answer arrives after b.csv is loaded and must not put rows of a.csv into the new screen.
    const SendRewriteRequest pending = screen.request();
    screen.dispatch(StartOpinionImport{});
    EXPECT_FALSE(screen.snapshot().results);
    EXPECT_EQ(screen.snapshot().process.label, "开始整理开放意见");
    screen.dispatch(FinishOpinionImport{{"b.csv", 0, false, csvWithRecords(4), std::nullopt}});
    EXPECT_TRUE(screen.dispatch(RewriteAnswered{pending.requestId, 200, answerTo(pending.body)}).effects.empty());
    EXPECT_FALSE(screen.snapshot().results) << "the abandoned run's answer goes nowhere";
    EXPECT_EQ(screen.snapshot().drop.detail, "共 4 行，识别到 4 条有效Q9");
    EXPECT_TRUE(screen.snapshot().process.enabled);
}

TEST(OpinionModel, EditsSurviveTheNextBatch) {
    Screen screen;
    screen.import("回访.csv", csvWithRecords(20));
    screen.dispatch(StartRewriteRun{});
    screen.answer();
    screen.dispatch(ExcludeOpinion{"row-3"});
    screen.dispatch(EditOpinionText{"row-2", "改过的"});
    // Copies the pointer, not the row. The comparison further down is one of identity: a later
    // batch must leave this row's object in place, not swap in an equal one.
    const auto edited = screen.model().results().at(0);
    screen.answer();
    EXPECT_EQ(screen.model().results().size(), 20u);
    EXPECT_EQ(screen.model().results().at(0), edited) << "the edited row is kept as it is";
    EXPECT_EQ(screen.card("row-2").text, "改过的");
    EXPECT_EQ(screen.card("row-3").action, "blank");
    // Of the 20 rows, the excluded row-3 lost its tick, which leaves 19. The edited row-2 keeps
    // its tick.
    EXPECT_EQ(screen.snapshot().results->downloadText, "下载已整理CSV（19条）");
    // The second batch holds records 16 to 20. The 15 older cards, edited ones included, are not
    // sent again.
    EXPECT_EQ(screen.updatedCardIds().size(), 5u) << "only the new batch's cards cross";
}

TEST(OpinionModel, ANewRunEmptiesTheListAndEdits) {
    Screen screen;
    screen.importAndRun(3);
    screen.dispatch(EditOpinionText{"row-2", "改过的"});
    screen.dispatch(StartRewriteRun{});
    EXPECT_FALSE(screen.snapshot().results);
    screen.answer();
    // The new run works from the Q9 text of the file, not from the edited result, so the first
    // record gets "新：意见0" again.
    EXPECT_EQ(screen.card("row-2").text, "新：意见0");
}

// The card changes, each from the row a service gave back.
TEST(OpinionModel, CardChanges) {
    struct Case {
        const char* what;
        Json item;
        OpinionAction change;
        std::string action, pill, text, status;
        bool warning, selected, selectable;
    };
    // The expected values follow the order of the fields: action, pill, text, status, then
    // warning, selected and selectable. A ticked row can show a warning instead of its length; an
    // unticked one shows the reason code and the length, as in "ok · 4/180字".
    const std::vector<Case> cases = {
        {"clearing a rewrite keeps its action and tick", item("row-2", 2, "rewrite", "好"), EditOpinionText{"row-2", "  "},
         "rewrite", "已改写", "  ", "改写结果为空", true, true, false},
        {"typing into a blank row makes it a rewrite, unticked", item("row-2", 2, "blank", ""),
         EditOpinionText{"row-2", "补充建议"}, "rewrite", "已改写", "补充建议", "ok · 4/180字", false, false, true},
        {"excluding a ticked rewrite", item("row-2", 2, "rewrite", "好"), ExcludeOpinion{"row-2"}, "blank", "已排除", "",
         "ok · 0/180字", false, false, false},
        {"marking for review keeps the text", item("row-2", 2, "rewrite", "好"), MarkOpinionForReview{"row-2"}, "review",
         "待复核", "好", "ok · 1/180字", false, false, true},
        {"a tick on a low-confidence row warns", item("row-2", 2, "review", "好", 0.5), SetOpinionSelected{"row-2", true},
         "review", "待复核", "好", "置信度较低", true, true, true},
        {"a question and a process phrase", item("row-2", 2, "rewrite", "好"), EditOpinionText{"row-2", "用户表示好吗？"},
         "rewrite", "已改写", "用户表示好吗？", "仍包含疑问句；仍包含过程性套话", true, true, true},
        {"an unknown id changes nothing", item("row-2", 2, "rewrite", "好"), ExcludeOpinion{"row-9"}, "rewrite", "已改写",
         "好", "ok · 1/180字", false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Screen screen;
        screen.import("回访.csv", csvWithRecords(1));
        screen.dispatch(StartRewriteRun{});
        screen.dispatch(RewriteAnswered{screen.request().requestId, 200, resultsBody({c.item})});
        // Holding this pointer also keeps the old row alive, so a replacement cannot turn up at
        // the same address and look unchanged.
        const auto before = screen.model().results().at(0);
        screen.dispatch(c.change);
        const OpinionCardView card = screen.card("row-2");
        EXPECT_EQ(card.action, c.action);
        EXPECT_EQ(card.pill, c.pill);
        EXPECT_EQ(card.text, c.text);
        EXPECT_EQ(card.status, c.status);
        EXPECT_EQ(card.warning, c.warning);
        EXPECT_EQ(card.selected, c.selected);
        EXPECT_EQ(card.selectable, c.selectable);
        const bool changed = screen.model().results().at(0) != before;
        // Ties the two notions of change together: a card is sent exactly when its row was
        // replaced. An unknown id replaces nothing and sends nothing.
        EXPECT_EQ(screen.updatedCardIds(), changed ? std::vector<std::string>{"row-2"} : std::vector<std::string>{});
        // No case alters which ids are listed, since the filter shows all rows, so the update
        // leaves the ids out.
        EXPECT_EQ(screen.lastUpdate().at("shownIds").is_null(), true);
    }
}

TEST(OpinionModel, CardTexts) {
    Screen screen;
    screen.import("回访.csv", csvWithRecords(6));
    screen.dispatch(StartRewriteRun{});
    Json tagged = item("row-3", 3, "review", " 文字 ", 0.856);
    tagged["problemTag"] = "配件";
    // A confidence of 0.85 would do for a rewrite, but the service's own warnings are shown in the
    // status and the row arrives unticked.
    Json warned = item("row-4", 4, "rewrite", "好", 0.85);
    warned["violations"] = Json::array({"甲", "乙"});
    screen.dispatch(RewriteAnswered{screen.request().requestId, 200,
                                    resultsBody({item("row-2", 2, "blank", "", 0.845), tagged, warned,
                                                 item("row-5", 5, "other", "😀x", 1), item("row-6", 6, "rewrite", std::string(180, 'a')),
                                                 item("row-7", 7, "rewrite", std::string(181, 'a'))})});
    const OpinionCardView blank = screen.card("row-2");
    EXPECT_EQ(blank.rowLabel, "第 2 行");
    EXPECT_EQ(blank.pill, "已排除");
    EXPECT_EQ(blank.placeholder, "该条按规则留空");
    EXPECT_EQ(blank.problemTag, "无问题标签");
    // 0.845 is 84.5 percent and shows as 85.
    EXPECT_EQ(blank.confidence, "置信度 85%");  // halves upwards
    const OpinionCardView review = screen.card("row-3");
    EXPECT_EQ(review.confidence, "置信度 86%");
    EXPECT_EQ(review.problemTag, "配件");
    EXPECT_EQ(review.placeholder, "请复核或编辑");
    EXPECT_EQ(review.status, "ok · 4/180字") << "surrounding spaces count in the status line";
    EXPECT_FALSE(review.selected);
    const OpinionCardView warnedCard = screen.card("row-4");
    EXPECT_EQ(warnedCard.status, "甲；乙");
    EXPECT_TRUE(warnedCard.warning);
    EXPECT_FALSE(warnedCard.selected);
    const OpinionCardView other = screen.card("row-5");
    EXPECT_EQ(other.pill, "待复核");
    // Lengths are counted in UTF-16 units: the emoji takes two and the x one, which makes 3.
    EXPECT_EQ(other.status, "ok · 3/180字") << "a character beyond the BMP counts two";
    EXPECT_EQ(other.confidence, "置信度 100%");
    EXPECT_EQ(screen.card("row-6").status, "ok · 180/180字");
    // The row with the unknown action "other" has the review pill but counts under "全部" only, so
    // the three other tabs add up to 5 of the 6 rows.
    EXPECT_EQ(tabTexts(screen.snapshot()), (std::vector<std::string>{"全部6*", "已改写3", "已排除1", "待复核1"}));
    EXPECT_EQ(screen.snapshot().results->textLabel, "修改后开放意见");
    screen.dispatch(SetOpinionSelected{"row-4", false});
    EXPECT_EQ(screen.card("row-4").status, "ok · 1/180字") << "the service's warnings go at the first change";
    screen.dispatch(SetOpinionSelected{"row-7", true});
    // The limit is 180 inclusive: row-7 with 181 letters is too long, while row-6 with exactly 180
    // gives no warning when ticked.
    EXPECT_EQ(screen.card("row-7").status, "结果超过180字");
    screen.dispatch(SetOpinionSelected{"row-6", true});
    EXPECT_EQ(screen.card("row-6").status, "ok · 180/180字");

    struct Shown {
        OpinionFilter filter;
        std::vector<std::string> ids;
    };
    // "All" comes last because it is the filter already set. Each pass is then a real switch and
    // must send ids. Row-5, with its unknown action, is listed only under "all".
    for (const Shown& shown : std::vector<Shown>{{OpinionFilter::review, {"row-3"}},
                                                 {OpinionFilter::blank, {"row-2"}},
                                                 {OpinionFilter::rewrite, {"row-4", "row-6", "row-7"}},
                                                 {OpinionFilter::all, {"row-2", "row-3", "row-4", "row-5", "row-6", "row-7"}}}) {
        screen.dispatch(SetOpinionFilter{shown.filter});
        EXPECT_EQ(screen.shownIds(), shown.ids);
        EXPECT_TRUE(screen.updatedCardIds().empty()) << "a filter switch sends no card";
        EXPECT_FALSE(screen.lastUpdate().at("shownIds").is_null());
    }
    screen.dispatch(SetOpinionFilter{OpinionFilter::all});
    EXPECT_TRUE(screen.lastUpdate().at("shownIds").is_null()) << "the same filter again sends no ids";
}

TEST(OpinionModel, ExcludingUnderTheRewriteFilterLeavesTheList) {
    Screen screen;
    screen.importAndRun(3);
    screen.dispatch(SetOpinionFilter{OpinionFilter::rewrite});
    screen.dispatch(ExcludeOpinion{"row-3"});
    EXPECT_EQ(screen.shownIds(), (std::vector<std::string>{"row-2", "row-4"}));
    // The card is sent although its row has just left the list. The page keeps it, and a later
    // switch to a filter that shows the row can send ids alone.
    EXPECT_EQ(screen.updatedCardIds(), std::vector<std::string>{"row-3"});
    EXPECT_EQ(screen.snapshot().results->downloadText, "下载已整理CSV（2条）");
}

TEST(OpinionModel, RowsOfOneIdShowTheFirst) {
    Screen screen;
    screen.import("回访.csv", csvWithRecords(2));
    screen.dispatch(StartRewriteRun{});
    // Two rows that carry the same id. The page keeps cards by id and can hold only one of them,
    // so the list shows the first, while the tab counts still take in both.
    screen.dispatch(RewriteAnswered{screen.request().requestId, 200,
                                    resultsBody({item("row-2", 2, "rewrite", "一"), item("row-2", 3, "blank", "")})});
    EXPECT_EQ(screen.shownIds(), std::vector<std::string>{"row-2"});
    EXPECT_EQ(screen.card("row-2").text, "一");
    EXPECT_EQ(tabTexts(screen.snapshot()), (std::vector<std::string>{"全部2*", "已改写1", "已排除1", "待复核0"}));
    screen.dispatch(EditOpinionText{"row-2", "二"});
    EXPECT_EQ(screen.card("row-2").text, "二");
    // An edit by id reaches the first row with that id and stops there; the second keeps its
    // action.
    EXPECT_EQ(screen.model().results().at(1)->action, "blank");
}

TEST(OpinionModel, DownloadWritesEverySelectedRow) {
    Screen screen;
    EXPECT_TRUE(screen.dispatch(DownloadOpinionCsv{}).effects.empty());
    screen.import("回访.CSV", csvWithRecords(3));
    screen.dispatch(StartRewriteRun{});
    screen.answer();
    // Marking for review takes the tick away, so SO1 keeps its old target text "旧" in the saved
    // file. The filter set below shows that row alone, yet the file still has every row: the
    // filter has no say in the download.
    screen.dispatch(MarkOpinionForReview{"row-3"});
    screen.dispatch(EditOpinionText{"row-4", " 改 "});
    screen.dispatch(SetOpinionFilter{OpinionFilter::review});
    const auto& effects = screen.dispatch(DownloadOpinionCsv{}).effects;
    ASSERT_EQ(effects.size(), 1u);
    const SaveFile& save = std::get<SaveFile>(effects[0]);
    // The extension is cut off whatever its case, ".CSV" here, before the suffix is added.
    EXPECT_EQ(save.fileName, "回访_开放意见已整理.csv");
    EXPECT_EQ(save.mimeType, "text/csv;charset=utf-8");
    // The file starts with the UTF-8 byte order mark, parts its lines with CRLF and has no line
    // end after the last row. The edited text " 改 " is written without its surrounding spaces.
    EXPECT_EQ(save.content, "\xEF\xBB\xBF订单号," + SOURCE + ",问题标签," + TARGET +
                                "\r\nSO0,意见0,标签,新：意见0\r\nSO1,意见1,标签,旧\r\nSO2,意见2,标签,改");
}

TEST(OpinionModel, UpdatesSendOnlyWhatChanged) {
    Screen screen;
    screen.importAndRun(30);
    EXPECT_EQ(screen.updatedCardIds().size(), 15u) << "the last batch's cards";
    EXPECT_FALSE(screen.lastUpdate().at("forgetCards")) << "a batch adds to the cards";
    screen.dispatch(EditOpinionText{"row-20", "新的文字"});
    EXPECT_EQ(screen.updatedCardIds(), std::vector<std::string>{"row-20"});
    EXPECT_TRUE(screen.lastUpdate().at("shownIds").is_null());
    EXPECT_FALSE(screen.lastUpdate().at("forgetCards"));
    screen.dispatch(SetAccessCode{"x"});
    EXPECT_TRUE(screen.updatedCardIds().empty());
    EXPECT_TRUE(screen.lastUpdate().at("shownIds").is_null());
    screen.dispatch(StartOpinionImport{});
    // An empty array, not null: the page has to be told that the list is now empty.
    EXPECT_EQ(screen.lastUpdate().at("shownIds"), Json::array());
    EXPECT_TRUE(screen.lastUpdate().at("forgetCards")) << "the list started over";

    // The whole screen sends every card and the shown ids.
    Screen other;
    other.importAndRun(3);
    // A separate tracker that has sent nothing yet, as for a page that has just been opened. It
    // must deliver everything from the model alone, with no effects to perform again.
    OpinionPageUpdates fresh;
    const Json whole = Json::parse(fresh.whole(other.model()));
    EXPECT_EQ(whole.at("cards").size(), 3u);
    EXPECT_EQ(whole.at("shownIds").size(), 3u);
    EXPECT_TRUE(whole.at("forgetCards"));
    EXPECT_TRUE(whole.at("effects").empty());
}

TEST(OpinionModel, AFreshCopyShowsTheSame) {
    Screen screen;
    screen.importAndRun(20);
    screen.dispatch(EditOpinionText{"row-2", "改"});
    // A second run is left half done, 15 of 20 rows in, so the copy has to carry over the awaited
    // request and its progress as well as the finished rows.
    screen.dispatch(StartRewriteRun{});
    screen.answer();
    const auto copy = FreshCopy<OpinionModel>::of(screen.model());
    EXPECT_EQ(messageToJsonText(copy->snapshot()), messageToJsonText(screen.model().snapshot()));
    // The copy goes on with the run where the model stands.
    const SendRewriteRequest send = screen.request();
    // The copy accepts the id that the original handed out and finishes the run with the last 5
    // rows. The original model is not dispatched to and stays in mid-run.
    const auto result = copy->dispatch(RewriteAnswered{send.requestId, 200, answerTo(send.body)});
    EXPECT_EQ(result.snapshot.process.label, "开始整理开放意见");
    EXPECT_EQ(copy->results().size(), 20u);
}

TEST(OpinionModel, ActionsFromJson) {
    const auto readAction = [](std::string_view text) { return messageFromJsonText<OpinionAction>(text, "action"); };
    EXPECT_EQ(readAction(R"({"type":"editOpinionText","id":"row-2","text":"好"})"),
              OpinionAction(EditOpinionText{"row-2", "好"}));
    EXPECT_EQ(readAction(R"({"type":"setOpinionFilter","filter":"blank"})"),
              OpinionAction(SetOpinionFilter{OpinionFilter::blank}));
    // The JSON names neither the file's text nor a ready table, and these come out as an empty
    // string and no value. The contents are referred to by the buffer number.
    EXPECT_EQ(readAction(R"({"type":"finishOpinionImport","fileName":"a.csv","buffer":3,"readFailed":false})"),
              OpinionAction(FinishOpinionImport{{"a.csv", 3, false, "", std::nullopt}}));
    // In turn: an unknown filter name, an unknown action type, an answer without its body, broken
    // JSON and empty text. All must end in the same exception type, so a caller needs only one
    // handler.
    for (const char* bad : {R"({"type":"setOpinionFilter","filter":"odd"})", R"({"type":"nothing"})",
                            R"({"type":"rewriteAnswered","requestId":1,"status":200})", "[", ""}) {
        EXPECT_THROW(readAction(bad), BadMessageJson) << bad;
    }
}

}  // namespace
}  // namespace corvana
