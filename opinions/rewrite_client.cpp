// The rewrite service's contract from the client's side: batches, the
// request, reading an answer, retries, and the run over all records.
#include "opinions/rewrite_client.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <iterator>
#include <string>
#include <utility>

#include "intake/text.h"
#include "intake/user_error.h"
#include "output/json_text.h"

namespace corvana {

namespace {

constexpr std::string_view UNREADABLE_ANSWER = "改写服务的应答无法读取：";
constexpr std::string_view NO_CONNECTION = "无法连接改写服务：网络连接失败或连接中断";
constexpr std::string_view FAILED = "处理失败";
constexpr std::string_view FULL_STOP = "。";
constexpr std::string_view WARNING_SEPARATOR = "；";

// Statuses that are worth a second and a third try, and the waits before them.
constexpr std::array<int, 4> RETRY_STATUSES = {429, 502, 503, 504};
constexpr std::array<int, 2> RETRY_DELAYS_MS = {2000, 5000};

[[noreturn]] void unreadable(const std::string& fault) { throw UserError(std::string(UNREADABLE_ANSWER) + fault); }

// "第3项" for the item at index 2.
std::string itemName(std::size_t index) { return "results的第" + std::to_string(index + 1) + "项"; }

// A member that should be text: its text, or empty when it is missing or
// holds something else, so that the card still shows what it can.
std::string textMember(const Json& item, const char* name) {
    const auto it = item.find(name);
    if (it == item.end() || !it->is_string()) return {};
    return it->get<std::string>();
}

// A list of warning texts: an array's texts (any other item as its JSON
// text); a lone value that is not an array counts as a list of that one
// warning, so that a malformed warning still keeps the row from being
// selected. Absent (or null): no list.
std::optional<std::vector<std::string>> violationsMember(const Json& item) {
    const auto it = item.find("violations");
    if (it == item.end() || it->is_null()) return std::nullopt;
    const auto text = [](const Json& value) { return value.is_string() ? value.get<std::string>() : jsonText(value); };
    std::vector<std::string> list;
    if (it->is_array()) {
        for (const Json& value : *it) list.push_back(text(value));
    } else {
        list.push_back(text(*it));
    }
    return list;
}

// Names of the members the client reads; every other member is kept.
constexpr std::array<std::string_view, 9> ITEM_MEMBERS = {
    "id", "rowNumber", "q9", "problemTag", "action", "rewrittenText", "confidence", "reasonCode", "violations"};

OpinionResult readItem(const Json& item, std::size_t index) {
    if (!item.is_object()) unreadable(itemName(index) + "不是对象");
    OpinionResult result;
    // The id is the row's key for every edit, and the row number places its
    // text in the new file: without them the row cannot be used.
    const auto id = item.find("id");
    if (id == item.end() || !id->is_string() || id->get_ref<const std::string&>().empty()) {
        unreadable(itemName(index) + "缺少id");
    }
    result.id = id->get<std::string>();
    const auto rowNumber = item.find("rowNumber");
    if (rowNumber == item.end() || !rowNumber->is_number()) unreadable(itemName(index) + "缺少行号rowNumber");
    if (rowNumber->is_number_float()) {
        const double value = rowNumber->get<double>();
        if (value != std::trunc(value) || std::fabs(value) > 9007199254740991.0) {
            unreadable(itemName(index) + "的行号rowNumber不是整数");
        }
        result.rowNumber = static_cast<long long>(value);
    } else {
        result.rowNumber = rowNumber->get<long long>();
    }
    result.q9 = textMember(item, "q9");
    result.problemTag = textMember(item, "problemTag");
    result.action = textMember(item, "action");
    result.rewrittenText = textMember(item, "rewrittenText");
    // A missing confidence counts as none at all, which the checks flag as low.
    const auto confidence = item.find("confidence");
    if (confidence != item.end() && confidence->is_number()) result.confidence = confidence->get<double>();
    result.reasonCode = textMember(item, "reasonCode");
    result.violations = violationsMember(item);

    result.selected = result.action == OPINION_ACTION_REWRITE && (!result.violations || result.violations->empty());
    if (result.violations) result.error = join(*result.violations, WARNING_SEPARATOR);

    for (const auto& [name, value] : item.items()) {
        if (std::find(ITEM_MEMBERS.begin(), ITEM_MEMBERS.end(), name) != ITEM_MEMBERS.end()) continue;
        result.extra.emplace_back(name, jsonText(value));
    }
    return result;
}

}  // namespace

std::vector<std::vector<OpinionRecord>> splitIntoBatches(const std::vector<OpinionRecord>& records,
                                                         std::size_t size) {
    std::vector<std::vector<OpinionRecord>> batches;
    if (size == 0) size = REWRITE_BATCH_SIZE;
    for (std::size_t start = 0; start < records.size(); start += size) {
        const std::size_t end = std::min(records.size(), start + size);
        batches.emplace_back(records.begin() + static_cast<std::ptrdiff_t>(start),
                             records.begin() + static_cast<std::ptrdiff_t>(end));
    }
    return batches;
}

std::string rewriteRequestBody(const std::vector<OpinionRecord>& batch) {
    Json records = Json::array();
    for (const OpinionRecord& record : batch) {
        Json item = Json::object();
        item["id"] = record.id;
        item["rowNumber"] = record.rowNumber;
        item["q9"] = record.q9;
        item["problemTag"] = record.problemTag;
        item["serviceProcessIssue"] = record.serviceProcessIssue;
        records.push_back(std::move(item));
    }
    Json body = Json::object();
    body["records"] = std::move(records);
    return jsonText(body);
}

bool accessCodeSendable(std::string_view accessCode) {
    for (const char c : accessCode) {
        const auto byte = static_cast<unsigned char>(c);
        if (!(byte == '\t' || (byte >= 0x20 && byte <= 0x7E))) return false;
    }
    return true;
}

std::vector<HttpHeader> rewriteRequestHeaders(std::string_view accessCode) {
    std::vector<HttpHeader> headers = {{"Content-Type", "application/json"}};
    // Sent exactly as typed, spaces included; an empty code sends no header.
    if (!accessCode.empty()) headers.push_back({std::string(ACCESS_CODE_HEADER), std::string(accessCode)});
    return headers;
}

std::vector<OpinionResult> readRewriteResults(std::string_view body) {
    const Json json = Json::parse(body.begin(), body.end(), nullptr, false);
    if (json.is_discarded()) unreadable("不是有效的JSON");
    if (!json.is_object()) unreadable("不是JSON对象");
    const auto items = json.find("results");
    if (items == json.end() || !items->is_array()) unreadable("缺少results数组");
    std::vector<OpinionResult> results;
    results.reserve(items->size());
    for (std::size_t i = 0; i < items->size(); ++i) results.push_back(readItem((*items)[i], i));
    return results;
}

std::string rewriteFailureMessage(int status, std::string_view body) {
    const Json json = Json::parse(body.begin(), body.end(), nullptr, false);
    if (json.is_object()) {
        const auto error = json.find("error");
        if (error != json.end() && error->is_string() && !error->get_ref<const std::string&>().empty()) {
            return error->get<std::string>();
        }
    }
    return std::string(FAILED) + "（" + std::to_string(status) + "）";
}

std::optional<int> retryDelayMs(int status, int attempt) {
    if (std::find(RETRY_STATUSES.begin(), RETRY_STATUSES.end(), status) == RETRY_STATUSES.end()) return std::nullopt;
    if (attempt < 1 || attempt > static_cast<int>(RETRY_DELAYS_MS.size())) return std::nullopt;
    return RETRY_DELAYS_MS[static_cast<std::size_t>(attempt - 1)];
}

RewriteRun::RewriteRun(std::vector<OpinionRecord> records)
    : step_(Done{}), batches_(splitIntoBatches(records)), total_(records.size()) {
    results_.reserve(total_);
    if (!batches_.empty()) sendBatch(0);
}

void RewriteRun::sendBatch(int delayMs) { step_ = Send{delayMs, rewriteRequestBody(batches_[batch_])}; }

void RewriteRun::fail(std::string text) {
    // A failure that brings no words of its own still says that it failed;
    // one that ends its sentence itself gets no second full stop.
    if (text.ends_with(FULL_STOP)) text.resize(text.size() - FULL_STOP.size());
    if (text.empty()) text = FAILED;
    step_ = Failed{text + "。已完成 " + std::to_string(done()) + "/" + std::to_string(total_) + " 条，可稍后重新处理。"};
}

void RewriteRun::answered(int status, std::string_view body) {
    if (!std::holds_alternative<Send>(step_)) return;
    if (status >= 200 && status <= 299) {
        std::vector<OpinionResult> batch;
        try {
            batch = readRewriteResults(body);
        } catch (const UserError& e) {
            fail(e.what());
            return;
        }
        // The items are taken as they come: fewer than were sent count as
        // what came back, and the run goes on.
        std::move(batch.begin(), batch.end(), std::back_inserter(results_));
        ++batch_;
        attempt_ = 1;
        if (batch_ < batches_.size()) {
            sendBatch(0);
        } else {
            step_ = Done{};
        }
        return;
    }
    if (const std::optional<int> delay = retryDelayMs(status, attempt_)) {
        ++attempt_;
        sendBatch(*delay);
        return;
    }
    fail(rewriteFailureMessage(status, body));
}

void RewriteRun::unanswered(bool timedOut) {
    if (!std::holds_alternative<Send>(step_)) return;
    fail(timedOut ? noAnswerWithin(REWRITE_TIMEOUT_MS) : std::string(NO_CONNECTION));
}

}  // namespace corvana
