#pragma once
// The client side of the rewrite service's contract, as pure values: the
// batches, the request, reading an answer, the retry rule, and a run over all
// records as a state machine that says what to do next and takes the outcome
// back. Sending, waiting and timing are the shell's.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "opinions/opinion_effects.h"
#include "opinions/opinion_records.h"

namespace corvana {

inline constexpr std::size_t REWRITE_BATCH_SIZE = 15;
inline constexpr std::string_view REWRITE_PATH = "/api/q9-rewrite";
inline constexpr std::string_view ACCESS_CODE_HEADER = "x-q9-access-code";
// A request with no answer by then fails the run.
inline constexpr int REWRITE_TIMEOUT_MS = 120'000;
// A server that forwards the requests to the service (`serve`) gives up on the
// service sooner and answers 504, so that the page still hears the 504 and
// sends the batch again, as it does for a service that answers 504 itself.
inline constexpr int REWRITE_PROXY_DEADLINE_MS = 110'000;
static_assert(REWRITE_TIMEOUT_MS - REWRITE_PROXY_DEADLINE_MS >= 5'000,
              "the forwarding server's 504 must reach the page well before the page gives up");

// What a request with no answer within `deadlineMs` says, e.g. 改写服务120秒内没有应答.
inline std::string noAnswerWithin(int deadlineMs) {
    return "改写服务" + std::to_string((deadlineMs + 999) / 1000) + "秒内没有应答";
}

// Consecutive slices of `size` records in order; none for no record.
std::vector<std::vector<OpinionRecord>> splitIntoBatches(const std::vector<OpinionRecord>& records,
                                                         std::size_t size = REWRITE_BATCH_SIZE);

// {"records":[{"id":…,"rowNumber":2,"q9":…,"problemTag":…,"serviceProcessIssue":…}]}
std::string rewriteRequestBody(const std::vector<OpinionRecord>& batch);

// Whether an access code can travel in a request header: visible ASCII
// characters, spaces and tabs only. Anything else (Chinese characters, line
// breaks) cannot be sent as typed, so no run starts with it.
bool accessCodeSendable(std::string_view accessCode);
// What the screen says instead of starting such a run.
inline constexpr std::string_view UNSENDABLE_ACCESS_CODE_MESSAGE =
    "处理访问码只能包含英文字母、数字、空格和英文符号，请检查后重新输入";

// Content-Type, and the access code as typed when it is not empty.
std::vector<HttpHeader> rewriteRequestHeaders(std::string_view accessCode);

// The results of a success body, each with its default selection (an
// action "rewrite" without violations) and warnings (the violations joined
// by "；"; absent without a violations member). Throws UserError describing
// the fault when the body is not a JSON object with a `results` array of
// objects, or an item lacks its text `id` or its whole-number `rowNumber`
// (without them a row can be neither edited nor written back). Other members
// are read leniently: a missing or wrong-typed text is empty, a confidence 0,
// `violations` that is no array a list of that one value. Members the client
// does not read are kept in `extra`.
std::vector<OpinionResult> readRewriteResults(std::string_view body);

// The message of a failure status: the body's non-empty `error` text, else
// "处理失败（<status>）".
std::string rewriteFailureMessage(int status, std::string_view body);

// How long to wait before sending a batch again after a failure status on
// attempt `attempt` (1, 2, 3); none when the run fails instead.
std::optional<int> retryDelayMs(int status, int attempt);

// One run over all records: batches strictly one after another, each retried
// by the rule above. `next()` says what to do now; the outcome of a request
// comes back through `answered` or `unanswered`.
class RewriteRun {
public:
    struct Send {
        int delayMs = 0;  // wait this long first (a retry)
        std::string body;
    };
    struct Done {};
    struct Failed {
        std::string message;  // with "。已完成 N/M 条，可稍后重新处理。"
    };
    using Step = std::variant<Send, Done, Failed>;

    explicit RewriteRun(std::vector<OpinionRecord> records);

    const Step& next() const { return step_; }
    // The answer to the request of the current Send step (ignored when the
    // run is not sending).
    void answered(int status, std::string_view body);
    // No answer: the connection failed or dropped, or the time limit ran
    // out. The run fails at once, without a retry, with a fixed text (the
    // transport's own words are a browser's, in its language, and say no
    // more).
    void unanswered(bool timedOut);

    // Results of the batches answered so far, in order; how many of them
    // (`done`) out of how many records (`total`).
    const std::vector<OpinionResult>& results() const { return results_; }
    std::size_t done() const { return results_.size(); }
    std::size_t total() const { return total_; }

private:
    void sendBatch(int delayMs);
    void fail(std::string text);

    Step step_;
    std::vector<std::vector<OpinionRecord>> batches_;
    std::size_t batch_ = 0;  // the batch being sent
    int attempt_ = 1;        // of that batch, from 1
    std::vector<OpinionResult> results_;
    std::size_t total_ = 0;
};

}  // namespace corvana
