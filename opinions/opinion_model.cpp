// OpinionModel: the actions of the open-feedback screen. The snapshot and the
// cards are drawn in opinion_view.cpp.
#include "opinions/opinion_model.h"

#include <exception>
#include <type_traits>
#include <utility>

#include "intake/user_error.h"
#include "opinions/hard_checks.h"
#include "opinions/opinion_state.h"
#include "screen/failure_message.h"

namespace corvana {
namespace {

constexpr std::string_view READ_FAILED_MESSAGE = "CSV读取失败";
constexpr std::string_view NO_RECORDS_MESSAGE = "Q9原始意见列中没有需要处理的内容";
constexpr std::string_view CSV_MIME_TYPE = "text/csv;charset=utf-8";

using State = OpinionState;

// An import empties the list at once and abandons a run under way: its later
// answers name a request the model no longer waits for.
void startImport(State& s) {
    s.message.clear();
    s.results.clear();
    s.run.reset();
}

void finishImport(State& s, FinishOpinionImport& load, std::string& unexpectedFailure) {
    startImport(s);
    try {
        std::shared_ptr<const CsvTable> table = loadedTable(load, READ_FAILED_MESSAGE);
        std::vector<OpinionRecord> records = extractOpinionRecords(*table);
        if (records.empty()) throw UserError(std::string(NO_RECORDS_MESSAGE));
        s.table = std::move(table);
        s.records = std::move(records);
    } catch (const std::exception& e) {
        s.table.reset();
        s.records.clear();
        s.message = failureMessage(e, READ_FAILED_MESSAGE, unexpectedFailure);
    }
}

// Adds the results the run received since the last call to the shown rows:
// the rows already shown stay as they are, edits included.
void takeNewResults(State& s) {
    OpinionRun& r = *s.run;
    const auto& received = r.run.results();
    for (; r.taken < received.size(); ++r.taken) {
        s.results.push_back(std::make_shared<const OpinionResult>(received[r.taken]));
    }
}

// Does what the run says next: asks for a request, or ends the run.
void proceed(State& s, std::vector<OpinionEffect>& effects) {
    OpinionRun& r = *s.run;
    const RewriteRun::Step& step = r.run.next();
    if (const auto* send = std::get_if<RewriteRun::Send>(&step)) {
        r.awaitedRequest = ++s.lastRequestId;
        effects.emplace_back(SendRewriteRequest{r.awaitedRequest, send->delayMs, REWRITE_TIMEOUT_MS,
                                                std::string(REWRITE_PATH), rewriteRequestHeaders(r.accessCode),
                                                send->body});
        return;
    }
    if (const auto* failed = std::get_if<RewriteRun::Failed>(&step)) s.message = failed->message;
    s.run.reset();
}

void startRun(State& s, std::vector<OpinionEffect>& effects) {
    if (s.records.empty() || s.run) return;
    if (!accessCodeSendable(s.accessCode)) {
        s.message = UNSENDABLE_ACCESS_CODE_MESSAGE;
        return;
    }
    s.message.clear();
    s.results.clear();
    s.run.emplace(OpinionRun{RewriteRun(s.records), s.accessCode});
    proceed(s, effects);
}

bool awaits(const State& s, long long requestId) { return s.run && s.run->awaitedRequest == requestId; }

// Takes what an outcome brought and goes on with the run. A run that failed
// brings its message into view; otherwise the first results it brings are.
void afterOutcome(State& s, std::vector<OpinionEffect>& effects) {
    const bool hadResults = !s.results.empty();
    takeNewResults(s);
    proceed(s, effects);
    if (!s.run && !s.message.empty()) {
        effects.emplace_back(ScrollIntoView{SCROLL_DELAY_MS, std::string(OPINION_MESSAGE_ELEMENT_ID)});
    } else if (!hadResults && !s.results.empty()) {
        effects.emplace_back(ScrollIntoView{SCROLL_DELAY_MS, std::string(OPINION_RESULTS_ELEMENT_ID)});
    }
}

void rewriteAnswered(State& s, const RewriteAnswered& answer, std::vector<OpinionEffect>& effects) {
    if (!awaits(s, answer.requestId)) return;
    s.run->run.answered(answer.status, answer.body);
    afterOutcome(s, effects);
}

void rewriteUnanswered(State& s, const RewriteUnanswered& outcome, std::vector<OpinionEffect>& effects) {
    if (!awaits(s, outcome.requestId)) return;
    s.run->run.unanswered(outcome.timedOut);
    afterOutcome(s, effects);
}

// A card's change to the first row with the id; an unknown id changes nothing.
// The row becomes a new value, unless the change leaves it as it was.
void changeRow(State& s, const std::string& id, const OpinionChange& change) {
    for (auto& row : s.results) {
        if (row->id != id) continue;
        OpinionResult changed = updateOpinionResult(*row, change);
        if (!(changed == *row)) row = std::make_shared<const OpinionResult>(std::move(changed));
        return;
    }
}

void download(const State& s, std::vector<OpinionEffect>& effects) {
    if (!s.table) return;
    std::vector<OpinionResult> rows;
    rows.reserve(s.results.size());
    for (const auto& row : s.results) rows.push_back(*row);
    effects.emplace_back(SaveFile{opinionOutputFileName(s.table->fileName()), std::string(CSV_MIME_TYPE),
                                  writeOpinionCsv(*s.table, rows)});
}

}  // namespace

OpinionModel::OpinionModel() : state_(std::make_unique<OpinionState>()) {}

OpinionModel::~OpinionModel() = default;

OpinionModel::Result OpinionModel::dispatch(Action action) {
    State& s = *state_;
    Result result;
    std::visit(
        [&](auto& a) {
            using A = std::decay_t<decltype(a)>;
            if constexpr (std::is_same_v<A, StartOpinionImport>) startImport(s);
            else if constexpr (std::is_same_v<A, FinishOpinionImport>) finishImport(s, a, result.unexpectedFailure);
            else if constexpr (std::is_same_v<A, SetAccessCode>) s.accessCode = std::move(a.code);
            else if constexpr (std::is_same_v<A, StartRewriteRun>) startRun(s, result.effects);
            else if constexpr (std::is_same_v<A, RewriteAnswered>) rewriteAnswered(s, a, result.effects);
            else if constexpr (std::is_same_v<A, RewriteUnanswered>) rewriteUnanswered(s, a, result.effects);
            else if constexpr (std::is_same_v<A, SetOpinionFilter>) s.filter = a.filter;
            else if constexpr (std::is_same_v<A, EditOpinionText>) changeRow(s, a.id, textEditedChange(std::move(a.text)));
            else if constexpr (std::is_same_v<A, SetOpinionSelected>) changeRow(s, a.id, tickedChange(a.selected));
            else if constexpr (std::is_same_v<A, ExcludeOpinion>) changeRow(s, a.id, excludedChange());
            else if constexpr (std::is_same_v<A, MarkOpinionForReview>) changeRow(s, a.id, reviewChange());
            else if constexpr (std::is_same_v<A, DownloadOpinionCsv>) download(s, result.effects);
            else static_assert(!sizeof(A), "every action is handled");
        },
        action);
    result.snapshot = buildOpinionSnapshot(s);
    return result;
}

OpinionSnapshot OpinionModel::snapshot() const { return buildOpinionSnapshot(*state_); }

const std::vector<std::shared_ptr<const OpinionResult>>& OpinionModel::results() const { return state_->results; }

OpinionFilter OpinionModel::filter() const { return state_->filter; }

}  // namespace corvana
