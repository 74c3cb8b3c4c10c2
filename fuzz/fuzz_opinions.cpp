// libFuzzer target: the open-feedback screen driven by random sequences of
// actions: imports of a few small files (some refused, some cut or bent),
// access codes, runs answered with statuses and bodies drawn from a small set
// of good and broken ones, answers to requests no longer awaited, filters,
// card changes on known and unknown ids, downloads. Besides crashes and
// sanitizer reports it stops on broken promises, after every action:
// - the snapshot is the one a fresh model shows in the same settled state;
// - the page's copy, the cards and the shown ids as every update so far left
//   them (forgetting its cards when an update says so), shows what the whole
//   screen of that fresh model shows, and holds no other card;
// - every update reads back as JSON.
#include <fuzzer/FuzzedDataProvider.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "opinions/opinion_json.h"
#include "opinions/opinion_model.h"
#include "opinions/opinion_state.h"
#include "output/json_text.h"
#include "screen/fresh_copy.h"
#include "test_support/fresh_snapshot.h"

namespace {

using namespace corvana;
using nlohmann::json;

using fuzzing::check;

const std::array<const char*, 6> FILES = {
    // Three records among five rows, a quoted cell with a comma.
    "订单号,Q9备注/用户其他的意见和建议,问题标签,修改后开放意见\n1,门店服务好,,\n2,,,\n3,\"配件慢,希望快\",配件,旧\n"
    "4,等待厂家发货？,,\n5,  ,,\n",
    // Twenty records: two batches.
    "\xEF\xBB\xBF修改后开放意见, Q9备注/用户其他的意见和建议 \n,意见1\n,意见2\n,意见3\n,意见4\n,意见5\n,意见6\n,意见7\n"
    ",意见8\n,意见9\n,意见10\n,意见11\n,意见12\n,意见13\n,意见14\n,意见15\n,意见16\n,意见17\n,意见18\n,意见19\n"
    ",意见20\n",
    // Refused: no target column, no Q9 text, empty.
    "Q9备注/用户其他的意见和建议,别的\n意见,x\n",
    "Q9备注/用户其他的意见和建议,修改后开放意见\n,\n ,x\n",
    "",
    // Two columns of the target's name.
    "修改后开放意见,Q9备注/用户其他的意见和建议,修改后开放意见\na,意见,b\n",
};

std::string fileBytes(FuzzedDataProvider& in) {
    if (in.ConsumeIntegralInRange(0, 7) == 0) return in.ConsumeRandomLengthString(512);
    std::string bytes = FILES[in.ConsumeIntegralInRange<std::size_t>(0, FILES.size() - 1)];
    if (!bytes.empty() && in.ConsumeIntegralInRange(0, 3) == 0) {
        bytes.resize(in.ConsumeIntegralInRange<std::size_t>(0, bytes.size()));
    }
    if (in.ConsumeIntegralInRange(0, 3) == 0) bytes += in.ConsumeRandomLengthString(64);
    return bytes;
}

// An answer of the service to a request body: one item per record sent (or
// fewer), of an action and text drawn from the input.
std::string goodAnswer(FuzzedDataProvider& in, const std::string& requestBody) {
    static const std::array<const char*, 4> ACTIONS = {"rewrite", "blank", "review", "other"};
    static const std::array<const char*, 5> TEXTS = {"门店服务好", "", "用户表示还行？", "等待厂家回复", " 补充 "};
    const json request = json::parse(requestBody, nullptr, false);
    json results = json::array();
    if (request.is_object() && request.contains("records")) {
        for (const json& record : request["records"]) {
            if (in.ConsumeIntegralInRange(0, 9) == 0) continue;
            json item = {{"id", record["id"]},
                         {"rowNumber", record["rowNumber"]},
                         {"q9", record["q9"]},
                         {"problemTag", record["problemTag"]},
                         {"action", ACTIONS[in.ConsumeIntegralInRange<std::size_t>(0, ACTIONS.size() - 1)]},
                         {"rewrittenText", TEXTS[in.ConsumeIntegralInRange<std::size_t>(0, TEXTS.size() - 1)]},
                         {"confidence", in.ConsumeIntegralInRange(0, 100) / 100.0},
                         {"reasonCode", "ok"}};
            if (in.ConsumeBool()) item["violations"] = json::array({"服务端提示"});
            if (in.ConsumeIntegralInRange(0, 7) == 0) item["id"] = "row-2";  // a repeated id
            results.push_back(std::move(item));
        }
    }
    return json{{"results", results}}.dump();
}

std::string answerBody(FuzzedDataProvider& in, const std::string& requestBody) {
    static const std::array<const char*, 6> BROKEN = {
        "", "not json", "{}", R"({"results":{}})", R"({"error":"服务不可用"})", R"({"results":[{"id":"row-2"}]})"};
    switch (in.ConsumeIntegralInRange(0, 3)) {
        case 0: return BROKEN[in.ConsumeIntegralInRange<std::size_t>(0, BROKEN.size() - 1)];
        case 1: return in.ConsumeRandomLengthString(64);
        default: return goodAnswer(in, requestBody);
    }
}

// The page's copy of the screen, as the updates leave it.
struct PageMirror {
    std::map<std::string, json> cards;
    std::vector<std::string> shownIds;

    void apply(const std::string& text) {
        const json update = json::parse(text, nullptr, false);
        check(!update.is_discarded(), "an update for the page reads back as JSON");
        if (update["forgetCards"].get<bool>()) cards.clear();
        for (const json& card : update["cards"]) cards[card["id"].get<std::string>()] = card;
        if (!update["shownIds"].is_null()) shownIds = update["shownIds"].get<std::vector<std::string>>();
    }
};

// The model and the page's copy show what a fresh model in the same state
// shows.
void checkNothingStale(const OpinionModel& model, const OpinionSnapshot& shown, const PageMirror& page) {
    const auto fresh = FreshCopy<OpinionModel>::of(model);
    check(test_support::sameAsFresh(shown, fresh->snapshot()),
          "the snapshot is the one a fresh model shows in the same state");
    OpinionPageUpdates updates;
    PageMirror whole;
    whole.apply(updates.whole(*fresh));
    check(page.shownIds == whole.shownIds, "the page shows the ids a fresh model shows");
    check(page.cards.size() == whole.cards.size(), "the page keeps no card the screen no longer has");
    for (const auto& [id, card] : whole.cards) {
        const auto kept = page.cards.find(id);
        if (kept == page.cards.end() || kept->second != card) {
            std::fprintf(stderr, "card %s kept:\n%s\nfresh:\n%s\n", id.c_str(),
                         kept == page.cards.end() ? "none" : kept->second.dump().c_str(), card.dump().c_str());
            check(false, "the page keeps every card as a fresh model draws it");
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    OpinionModel model;
    OpinionPageUpdates updates;
    PageMirror page;
    page.apply(updates.whole(model));
    std::optional<SendRewriteRequest> pending;
    static const std::array<int, 8> STATUSES = {200, 200, 200, 201, 429, 503, 500, 401};
    static const std::array<const char*, 4> IDS = {"row-2", "row-3", "row-4", "row-99"};
    for (int step = 0; step < 48 && in.remaining_bytes() > 0; ++step) {
        OpinionAction action;
        const auto requestId = [&] {
            if (pending && in.ConsumeIntegralInRange(0, 5) != 0) return pending->requestId;
            return in.ConsumeIntegralInRange<long long>(0, 8);
        };
        const auto rowId = [&]() -> std::string {
            const auto& rows = model.results();
            if (!rows.empty() && in.ConsumeBool()) return rows[in.ConsumeIntegralInRange<std::size_t>(0, rows.size() - 1)]->id;
            return IDS[in.ConsumeIntegralInRange<std::size_t>(0, IDS.size() - 1)];
        };
        switch (in.ConsumeIntegralInRange(0, 12)) {
            case 0: action = StartOpinionImport{}; break;
            case 1:
            case 2: {
                FinishOpinionImport load;
                load.fileName = in.ConsumeBool() ? "回访.CSV" : in.ConsumeRandomLengthString(8);
                load.readFailed = in.ConsumeIntegralInRange(0, 15) == 0;
                load.bytes = fileBytes(in);
                action = std::move(load);
                break;
            }
            case 3: action = SetAccessCode{in.ConsumeBool() ? "" : in.ConsumeRandomLengthString(6)}; break;
            case 4: action = StartRewriteRun{}; break;
            case 5:
            case 6:
            case 7: {
                const long long id = requestId();
                const int status = STATUSES[in.ConsumeIntegralInRange<std::size_t>(0, STATUSES.size() - 1)];
                action = RewriteAnswered{id, status, answerBody(in, pending ? pending->body : std::string())};
                break;
            }
            case 8: {
                const long long id = requestId();
                const bool timedOut = in.ConsumeBool();
                action = RewriteUnanswered{id, timedOut ? "" : in.ConsumeRandomLengthString(16), timedOut};
                break;
            }
            case 9: action = SetOpinionFilter{static_cast<OpinionFilter>(in.ConsumeIntegralInRange(0, 3))}; break;
            case 10: {
                const std::string id = rowId();
                switch (in.ConsumeIntegralInRange(0, 3)) {
                    case 0: action = EditOpinionText{id, in.ConsumeRandomLengthString(24)}; break;
                    case 1: action = SetOpinionSelected{id, in.ConsumeBool()}; break;
                    case 2: action = ExcludeOpinion{id}; break;
                    default: action = MarkOpinionForReview{id};
                }
                break;
            }
            case 11: action = EditOpinionText{rowId(), in.ConsumeBool() ? "" : "改写后的意见"}; break;
            default: action = DownloadOpinionCsv{};
        }
        OpinionModel::Result result = model.dispatch(std::move(action));
        for (const OpinionEffect& effect : result.effects) {
            if (const auto* send = std::get_if<SendRewriteRequest>(&effect)) pending = *send;
        }
        const OpinionSnapshot shown = result.snapshot;
        page.apply(updates.after(model, std::move(result)));
        checkNothingStale(model, shown, page);
    }
    return 0;
}
