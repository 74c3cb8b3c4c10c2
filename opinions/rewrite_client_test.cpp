/*
 * Checks the client side of the rewrite contract without a network: the pure functions are called
 * with literal bodies and statuses, and RewriteRun is driven by hand. The tests play the
 * transport, taking the current Send step, building an answer from its body with serviceAnswer,
 * and handing that back through answered or unanswered. Each outcome replaces the step held in the
 * run, so the step has to be read again after it. Expected texts are compared word for word, so a
 * change to a message, a separator or the member order shows up here.
 */
#include "opinions/rewrite_client.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "intake/user_error.h"
#include "output/json_text.h"

namespace corvana {
namespace {

// Row numbers run 2, 4, 6 and so on, so a row number differs from the record's position: index 39
// gets row 80 and id "row-80". Ids are unique, which lets the tests follow the order of records
// across batches.
std::vector<OpinionRecord> recordsOf(std::size_t n) {
    std::vector<OpinionRecord> records;
    for (std::size_t i = 0; i < n; ++i) {
        const long long row = static_cast<long long>(i) * 2 + 2;  // every other row has Q9 text
        records.push_back({"row-" + std::to_string(row), row, "意见" + std::to_string(i), "", ""});
    }
    return records;
}

// What a well-behaved service answers to a request body: one "rewrite" item
// for every record sent (or only the first `limit` of them).
std::string serviceAnswer(const std::string& requestBody, std::size_t limit = SIZE_MAX) {
    // This parse throws on invalid JSON, so a broken request body fails the calling test instead
    // of passing for an empty batch.
    const Json request = Json::parse(requestBody);
    Json results = Json::array();
    for (const Json& record : request.at("records")) {
        // The size is checked before adding, so a limit of 12 yields exactly 12 items and 0 yields
        // none. The default SIZE_MAX is never reached, and every record gets an item.
        if (results.size() == limit) break;
        // Id and row number are echoed from the request, which lets a test match results to the
        // records sent. With no violations member and the action "rewrite", readRewriteResults
        // marks these items as selected.
        results.push_back({{"id", record.at("id")},
                           {"rowNumber", record.at("rowNumber")},
                           {"q9", record.at("q9")},
                           {"problemTag", record.at("problemTag")},
                           {"action", "rewrite"},
                           {"rewrittenText", "改写：" + record.at("q9").get<std::string>()},
                           {"confidence", 0.9},
                           {"reasonCode", "ok"}});
    }
    return jsonText(Json{{"results", results}});
}

// The returned reference points into the run's current step, so it must not be used after the next
// answered or unanswered call, which assigns a new step. Copy the body first if it is needed
// later.
const RewriteRun::Send& sending(const RewriteRun& run) {
    // Stands in when the run is not sending: EXPECT_NE does not stop the test, so something valid
    // must still be returned. It is static so that the reference outlives the call, and its delay
    // of -1 matches no real wait.
    static const RewriteRun::Send none{-1, ""};
    const auto* send = std::get_if<RewriteRun::Send>(&run.next());
    EXPECT_NE(send, nullptr) << "the run is not sending";
    return send ? *send : none;
}

// Returns a fixed text when the run has not failed, so that a comparison with the expected message
// shows the mismatch instead of dereferencing a null pointer.
std::string failure(const RewriteRun& run) {
    const auto* failed = std::get_if<RewriteRun::Failed>(&run.next());
    return failed ? failed->message : "(not failed)";
}

// The ids of the records in a request body.
std::vector<std::string> idsSent(const std::string& body) {
    const Json request = Json::parse(body);
    std::vector<std::string> ids;
    for (const Json& record : request.at("records")) ids.push_back(record.at("id"));
    return ids;
}

// Turns the exception into its text so that refusals can be compared in a table. "(read)" means
// the body was accepted, which no expected refusal equals.
std::string readRefusal(std::string_view body) {
    try {
        readRewriteResults(body);
    } catch (const UserError& e) {
        return e.what();
    }
    return "(read)";
}

// The table covers no records, a full batch, one record over it and a size other than the default.
// With 40 by 15 the slices start at 0, 15 and 30, and the last is cut to 10.
TEST(RewriteClient, SplitsIntoBatchesOfFifteen) {
    const struct {
        std::size_t records, size;
        std::vector<std::size_t> batches;
    } cases[] = {
        {0, 15, {}}, {1, 15, {1}}, {15, 15, {15}}, {16, 15, {15, 1}}, {40, 15, {15, 15, 10}}, {5, 2, {2, 2, 1}},
    };
    for (const auto& c : cases) {
        const std::vector<OpinionRecord> records = recordsOf(c.records);
        const auto batches = splitIntoBatches(records, c.size);
        std::vector<std::size_t> sizes;
        std::vector<OpinionRecord> joined;
        for (const auto& batch : batches) {
            sizes.push_back(batch.size());
            joined.insert(joined.end(), batch.begin(), batch.end());
        }
        EXPECT_EQ(sizes, c.batches) << c.records << " by " << c.size;
        // Sizes alone would not reveal a lost, repeated or reordered record; joining the batches
        // must give back the input.
        EXPECT_EQ(joined, records);
    }
    // Leaves the size out to exercise the default of 15: 31 records make 15, 15 and 1.
    EXPECT_EQ(splitIntoBatches(recordsOf(31)).size(), 3u);
}

// The members in their order, the row number as a number, text escaped as JSON.
TEST(RewriteClient, RequestBody) {
    const std::vector<OpinionRecord> batch = {{"row-2", 2, "他说\"等太久\"\n第二行", "售后-配件", "是"},
                                              {"row-7", 7, "好", "", ""}};
    EXPECT_EQ(rewriteRequestBody(batch),
              R"({"records":[{"id":"row-2","rowNumber":2,"q9":"他说\"等太久\"\n第二行","problemTag":"售后-配件",)"
              R"("serviceProcessIssue":"是"},{"id":"row-7","rowNumber":7,"q9":"好","problemTag":"",)"
              R"("serviceProcessIssue":""}]})");
    EXPECT_EQ(rewriteRequestBody({}), R"({"records":[]})");
}

// The access code goes as typed, spaces included; an empty one sends no header.
TEST(RewriteClient, RequestHeaders) {
    // The expected strings include the ": " added when joining name and value, so a code of two
    // spaces appears as three spaces after the colon.
    const struct {
        std::string code;
        std::vector<std::string> headers;
    } cases[] = {
        {"", {"Content-Type: application/json"}},
        {"  ", {"Content-Type: application/json", "x-q9-access-code:   "}},
        {" abc123 ", {"Content-Type: application/json", "x-q9-access-code:  abc123 "}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> headers;
        for (const HttpHeader& h : rewriteRequestHeaders(c.code)) headers.push_back(h.name + ": " + h.value);
        EXPECT_EQ(headers, c.headers) << "[" << c.code << "]";
    }
}

// A header carries visible ASCII, spaces and tabs; a code with anything else
// cannot be sent as typed.
TEST(RewriteClient, AccessCodesThatAHeaderCanCarry) {
    // The cases sit around the accepted bytes, 0x20 to 0x7E plus tab: 0x7F is one past the end,
    // and the UTF-8 bytes C3 A9 lie above it. The NUL case passes its length of 5, since otherwise
    // the string would end at "ab".
    const struct {
        std::string code;
        bool sendable;
    } cases[] = {
        {"", true},
        {"Ab 12#x~!", true},
        {" \tabc ", true},
        {"访问码", false},
        {"caf\xC3\xA9", false},
        {"ab\ncd", false},
        {"ab\rcd", false},
        {std::string("ab\0cd", 5), false},
        {"ab\x7F", false},
    };
    for (const auto& c : cases) EXPECT_EQ(accessCodeSendable(c.code), c.sendable) << "[" << c.code << "]";
}

// The five items vary the action and the violations member, the two things that decide the default
// selection: absent, empty and filled lists with "rewrite", then two other actions.
TEST(RewriteClient, ReadsResultsWithTheirDefaults) {
    const std::vector<OpinionResult> results = readRewriteResults(R"({"results":[
        {"id":"row-2","rowNumber":2,"q9":"原文","problemTag":"售后-配件","action":"rewrite",
         "rewrittenText":"配件等待时间较长","confidence":0.93,"reasonCode":"ok","model":"m3","flags":{"a":[1,2]}},
        {"id":"row-3","rowNumber":3,"q9":"q","problemTag":"","action":"rewrite","rewrittenText":"t",
         "confidence":1,"reasonCode":"r","violations":[]},
        {"id":"row-4","rowNumber":4,"q9":"q","problemTag":"","action":"rewrite","rewrittenText":"t?",
         "confidence":0.9,"reasonCode":"r","violations":["仍包含疑问句","过长"]},
        {"id":"row-5","rowNumber":5,"q9":"q","problemTag":"","action":"blank","rewrittenText":"",
         "confidence":0.99,"reasonCode":"vehicle"},
        {"id":"row-6","rowNumber":6,"q9":"q","problemTag":"","action":"review","rewrittenText":"t",
         "confidence":0.5,"reasonCode":"unsure","violations":[]}
    ],"model":"ignored"})");
    // ASSERT rather than EXPECT, because the lines below index into the results.
    ASSERT_EQ(results.size(), 5u);

    OpinionResult first;
    first.id = "row-2";
    first.rowNumber = 2;
    first.q9 = "原文";
    first.problemTag = "售后-配件";
    first.action = "rewrite";
    first.rewrittenText = "配件等待时间较长";
    first.confidence = 0.93;
    first.reasonCode = "ok";
    first.selected = true;
    // Unread members are kept as JSON text, so the string m3 keeps its quotes. The "model" beside
    // the results array belongs to no item and must not turn up here.
    first.extra = {{"model", R"("m3")"}, {"flags", R"({"a":[1,2]})"}};
    EXPECT_EQ(results[0], first);

    // An absent violations member leaves error unset, while an empty list joins to an empty text;
    // the two must stay distinct. The last two rows are unselected because of their action, not
    // because of a warning.
    const struct {
        bool selected;
        std::optional<std::string> error;
    } expected[] = {{true, std::nullopt}, {true, ""}, {false, "仍包含疑问句；过长"}, {false, std::nullopt}, {false, ""}};
    for (std::size_t i = 0; i < results.size(); ++i) {
        SCOPED_TRACE(results[i].id);
        EXPECT_EQ(results[i].selected, expected[i].selected);
        EXPECT_EQ(results[i].error, expected[i].error);
    }
    EXPECT_EQ(results[1].violations, std::vector<std::string>{});
    EXPECT_EQ(results[1].confidence, 1.0);
    EXPECT_TRUE(readRewriteResults(R"({"results":[]})").empty());
}

// Members the card can do without are read leniently; the id and the row
// number, without which a row can be neither edited nor written back, are not.
TEST(RewriteClient, ReadsMalformedItemsLeniently) {
    // Row 3 has a wrong type in nearly every lenient member, yet its rowNumber 3.0 is accepted
    // because a floating-point number without a fraction counts as whole.
    const std::vector<OpinionResult> results = readRewriteResults(R"({"results":[
        {"id":"row-2","rowNumber":2},
        {"id":"row-3","rowNumber":3.0,"q9":5,"action":null,"rewrittenText":["x"],"confidence":"0.9","violations":"太长"},
        {"id":"row-4","rowNumber":4,"action":"rewrite","rewrittenText":"t","confidence":0.9,"violations":null},
        {"id":"row-5","rowNumber":5,"action":"rewrite","rewrittenText":"t","confidence":0.9,"violations":["a",7]}
    ]})");
    ASSERT_EQ(results.size(), 4u);
    EXPECT_EQ(results[0].q9, "");
    EXPECT_EQ(results[0].action, "");
    EXPECT_EQ(results[0].confidence, 0.0);
    EXPECT_FALSE(results[0].selected);
    EXPECT_EQ(results[0].error, std::nullopt);

    EXPECT_EQ(results[1].rowNumber, 3);
    EXPECT_EQ(results[1].q9, "");
    EXPECT_EQ(results[1].rewrittenText, "");
    EXPECT_EQ(results[1].confidence, 0.0);
    // A lone string is wrapped as a list of one, so the warning is still shown and still blocks
    // selection.
    EXPECT_EQ(results[1].violations, std::vector<std::string>{"太长"});
    EXPECT_EQ(results[1].error, "太长");

    // A null violations member counts as absent, so this rewrite stays selected, unlike the next
    // row, whose list holds warnings.
    EXPECT_TRUE(results[2].selected);
    EXPECT_EQ(results[2].violations, std::nullopt);

    EXPECT_FALSE(results[3].selected);
    // The number 7 is not text, so its JSON form "7" is joined after "a".
    EXPECT_EQ(results[3].error, "a；7");
}

TEST(RewriteClient, RefusesUnreadableBodies) {
    const std::string prefix = "改写服务的应答无法读取：";
    // Cases follow the order of the checks: JSON syntax, outer object, results array, then the
    // items. Item numbers in the messages count from 1, so the 3 behind a valid first item is
    // reported as item 2.
    const struct {
        const char* body;
        std::string refusal;
    } cases[] = {
        {"", "不是有效的JSON"},
        {"<html>", "不是有效的JSON"},
        {R"({"results":[)", "不是有效的JSON"},
        {"[]", "不是JSON对象"},
        {R"("results")", "不是JSON对象"},
        {"{}", "缺少results数组"},
        {R"({"results":{}})", "缺少results数组"},
        {R"({"results":null})", "缺少results数组"},
        {R"({"results":[{"id":"row-2","rowNumber":2},3]})", "results的第2项不是对象"},
        {R"({"results":[{"rowNumber":2}]})", "results的第1项缺少id"},
        {R"({"results":[{"id":"","rowNumber":2}]})", "results的第1项缺少id"},
        {R"({"results":[{"id":2,"rowNumber":2}]})", "results的第1项缺少id"},
        {R"({"results":[{"id":"row-2"}]})", "results的第1项缺少行号rowNumber"},
        {R"({"results":[{"id":"row-2","rowNumber":"2"}]})", "results的第1项缺少行号rowNumber"},
        {R"({"results":[{"id":"row-2","rowNumber":2.5}]})", "results的第1项的行号rowNumber不是整数"},
    };
    for (const auto& c : cases) EXPECT_EQ(readRefusal(c.body), prefix + c.refusal) << c.body;
}

// A body that is invalid JSON, not an object, or without a non-empty text in "error" falls back to
// the status number. The array holding "error" shows that the word must be a member name.
TEST(RewriteClient, FailureMessage) {
    const struct {
        int status;
        const char* body;
        const char* message;
    } cases[] = {
        {401, R"({"error":"访问码错误"})", "访问码错误"},
        {500, R"({"error":""})", "处理失败（500）"},
        {500, R"({"error":42})", "处理失败（500）"},
        {403, R"({"message":"no"})", "处理失败（403）"},
        {400, "", "处理失败（400）"},
        {502, "<html>Bad Gateway</html>", "处理失败（502）"},
        {503, R"(["error"])", "处理失败（503）"},
    };
    for (const auto& c : cases) EXPECT_EQ(rewriteFailureMessage(c.status, c.body), c.message) << c.status << c.body;
}

// There are two waits, so attempt 3 has none left and the run fails. Statuses outside the retry
// list get no wait even on attempt 1.
TEST(RewriteClient, RetryDelays) {
    for (const int status : {429, 502, 503, 504}) {
        EXPECT_EQ(retryDelayMs(status, 1), 2000) << status;
        EXPECT_EQ(retryDelayMs(status, 2), 5000) << status;
        EXPECT_EQ(retryDelayMs(status, 3), std::nullopt) << status;
    }
    for (const int status : {400, 401, 403, 404, 500, 501, 505, 200}) {
        EXPECT_EQ(retryDelayMs(status, 1), std::nullopt) << status;
    }
}

TEST(RewriteRun, NoRecordsIsDoneAtOnce) {
    RewriteRun run({});
    EXPECT_TRUE(std::holds_alternative<RewriteRun::Done>(run.next()));
    EXPECT_EQ(run.total(), 0u);
    run.answered(200, R"({"results":[]})");  // nothing is waiting: ignored
    EXPECT_TRUE(std::holds_alternative<RewriteRun::Done>(run.next()));
}

// 40 records: three requests of 15, 15 and 10 in row order; the counter
// reads 0/40, 15/40, 30/40, 40/40.
TEST(RewriteRun, SendsTheBatchesOneAfterAnother) {
    const std::vector<OpinionRecord> records = recordsOf(40);
    RewriteRun run(records);
    std::vector<std::size_t> counter = {run.done()};
    std::vector<std::string> sent;
    // The pointer is fetched anew on each pass because answered replaces the step it points into.
    // The answer is built from the body before that call starts, so reading it there is fine.
    while (const auto* send = std::get_if<RewriteRun::Send>(&run.next())) {
        EXPECT_EQ(send->delayMs, 0);
        const std::vector<std::string> ids = idsSent(send->body);
        sent.insert(sent.end(), ids.begin(), ids.end());
        EXPECT_LE(ids.size(), REWRITE_BATCH_SIZE);
        run.answered(200, serviceAnswer(send->body));
        counter.push_back(run.done());
    }
    EXPECT_TRUE(std::holds_alternative<RewriteRun::Done>(run.next()));
    EXPECT_EQ(counter, (std::vector<std::size_t>{0, 15, 30, 40}));
    EXPECT_EQ(run.total(), 40u);
    std::vector<std::string> ids;
    for (const OpinionRecord& r : records) ids.push_back(r.id);
    EXPECT_EQ(sent, ids);
    ASSERT_EQ(run.results().size(), 40u);
    // The last of 40 records has row 39 * 2 + 2 = 80, so this would catch a row number mistaken
    // for a position.
    EXPECT_EQ(run.results()[39].rowNumber, records[39].rowNumber);
    EXPECT_TRUE(run.results()[0].selected);
    // Late outcomes after the end change nothing.
    run.answered(500, "");
    run.unanswered(false);
    EXPECT_TRUE(std::holds_alternative<RewriteRun::Done>(run.next()));
}

// Retries: the same body again after the rule's wait; the third failure ends
// the run with the third answer's message.
TEST(RewriteRun, RetriesBusyStatuses) {
    {
        RewriteRun run(recordsOf(3));
        // A copy, not a reference: the following answered call overwrites the step, and the body
        // is compared with the resent one afterwards.
        const std::string body = sending(run).body;
        run.answered(503, "");
        EXPECT_EQ(sending(run).delayMs, 2000);
        EXPECT_EQ(sending(run).body, body);
        run.answered(200, serviceAnswer(body));
        EXPECT_TRUE(std::holds_alternative<RewriteRun::Done>(run.next()));
        EXPECT_EQ(run.done(), 3u);
    }
    for (const int status : {429, 502, 503, 504}) {
        SCOPED_TRACE(status);
        // 20 records make batches of 15 and 5. The first succeeds, so the failures below hit the
        // second batch and the final message must report 15/20.
        RewriteRun run(recordsOf(20));
        run.answered(200, serviceAnswer(sending(run).body));
        std::vector<int> waits;
        run.answered(status, R"({"error":"第一次"})");
        waits.push_back(sending(run).delayMs);
        run.answered(status, R"({"error":"第二次"})");
        waits.push_back(sending(run).delayMs);
        // The third failure finds no wait left, so its own error text is the one shown; the first
        // two texts were dropped when the batch was scheduled again.
        run.answered(status, R"({"error":"第三次"})");
        EXPECT_EQ(waits, (std::vector<int>{2000, 5000}));
        EXPECT_EQ(failure(run), "第三次。已完成 15/20 条，可稍后重新处理。");
    }
    // A success resets the count of attempts for the next batch.
    RewriteRun run(recordsOf(20));
    run.answered(502, "");
    run.answered(502, "");
    run.answered(200, serviceAnswer(sending(run).body));
    // The two failures above had brought the count to attempt 3, where another 502 would end the
    // run. After the success it is attempt 1 of the second batch, so the wait is 2000 again.
    run.answered(502, "");
    EXPECT_EQ(sending(run).delayMs, 2000);
}

// Any other failure status ends the run at once, keeping what came before.
TEST(RewriteRun, FailsOnOtherStatuses) {
    // 301 is here because anything outside 200 to 299 is a failure, redirects included, and it is
    // not among the statuses retried.
    const struct {
        int status;
        const char* body;
        const char* message;
    } cases[] = {
        {401, "", "处理失败（401）。已完成 15/40 条，可稍后重新处理。"},
        {403, R"({"error":"访问码错误"})", "访问码错误。已完成 15/40 条，可稍后重新处理。"},
        {500, "Internal Server Error", "处理失败（500）。已完成 15/40 条，可稍后重新处理。"},
        {400, R"({"error":""})", "处理失败（400）。已完成 15/40 条，可稍后重新处理。"},
        {301, "", "处理失败（301）。已完成 15/40 条，可稍后重新处理。"},
        // a sentence of its own keeps one full stop
        {403, R"({"error":"访问码错误。"})", "访问码错误。已完成 15/40 条，可稍后重新处理。"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        RewriteRun run(recordsOf(40));
        run.answered(200, serviceAnswer(sending(run).body));
        run.answered(c.status, c.body);
        EXPECT_EQ(failure(run), c.message);
        // Failing leaves the collected results in place, so the 15 finished rows remain usable.
        EXPECT_EQ(run.results().size(), 15u);
        EXPECT_TRUE(run.results()[0].selected);
    }
}

// No answer at all fails at once, without a retry, whatever the attempt, and
// in the screen's words: a browser's own ("Failed to fetch") say nothing more.
TEST(RewriteRun, FailsWhenUnanswered) {
    // The 120 seconds come from REWRITE_TIMEOUT_MS, rounded up to whole seconds: (120000 + 999) /
    // 1000 = 120. Changing that limit changes this text.
    const struct {
        bool timedOut;
        const char* message;
    } cases[] = {
        {false, "无法连接改写服务：网络连接失败或连接中断。已完成 0/3 条，可稍后重新处理。"},
        {true, "改写服务120秒内没有应答。已完成 0/3 条，可稍后重新处理。"},
    };
    for (const auto& c : cases) {
        RewriteRun run(recordsOf(3));
        run.answered(503, "");  // waiting for the second attempt
        run.unanswered(c.timedOut);
        EXPECT_EQ(failure(run), c.message);
    }
}

// A success status with an unreadable body ends the run without a retry. The whole body is read
// before any result is added, so the count stays at 15.
TEST(RewriteRun, FailsOnAnUnreadableSuccess) {
    RewriteRun run(recordsOf(20));
    run.answered(200, serviceAnswer(sending(run).body));
    run.answered(200, "<html>ok</html>");
    EXPECT_EQ(failure(run), "改写服务的应答无法读取：不是有效的JSON。已完成 15/20 条，可稍后重新处理。");
    EXPECT_EQ(run.done(), 15u);
}

// Fewer items than were sent: the counter counts what came back and the run
// goes on; any 2xx status is a success.
TEST(RewriteRun, CountsTheItemsThatCameBack) {
    RewriteRun run(recordsOf(20));
    // 12 of 15 items come back. The run advances by batch and not by result count, so the next
    // request holds the remaining 5 records and the 3 unanswered ones are not sent again.
    run.answered(200, serviceAnswer(sending(run).body, 12));
    EXPECT_EQ(run.done(), 12u);
    EXPECT_EQ(idsSent(sending(run).body).size(), 5u);
    run.answered(201, serviceAnswer(sending(run).body, 4));
    // Done means that no batch is left, not that done equals total: 12 + 4 = 16 of 20 here.
    EXPECT_TRUE(std::holds_alternative<RewriteRun::Done>(run.next()));
    EXPECT_EQ(run.done(), 16u);
    EXPECT_EQ(run.total(), 20u);
}

}  // namespace
}  // namespace corvana
