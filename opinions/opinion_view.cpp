// The open-feedback screen as the page shows it: the snapshot and the result
// cards, drawn from the model's state. Every text that depends on the state
// is spelled here and nowhere else; the screen's fixed texts are the page's.
#include <array>
#include <cmath>
#include <cstddef>
#include <string_view>

#include "intake/text.h"
#include "opinions/hard_checks.h"
#include "opinions/opinion_state.h"
#include "output/number_format.h"

namespace corvana {
namespace {

// Turns an OpinionState into display values without changing it: buildOpinionSnapshot assembles
// the drop zone, the process button and, once there are results, the counts and tabs, while
// opinionCardView renders a single row by itself. Rows are sorted by comparing their action text
// with the name of a filter, so tab counts and filterAdmits agree on which rows belong where.
// Nothing is cached: each snapshot counts the rows again.
constexpr std::string_view NO_FILE_TITLE = "选择开放意见CSV";
constexpr std::string_view PROCESS_LABEL = "开始整理开放意见";
constexpr std::string_view RUNNING_LABEL = "AI处理中 ";
constexpr std::string_view PROCESS_ARROW = "→";

// The tabs in the order of OpinionFilter; a filter other than `all` admits
// the rows whose action it names.
constexpr std::array<OpinionFilter, 4> TABS = {OpinionFilter::all, OpinionFilter::rewrite, OpinionFilter::blank,
                                               OpinionFilter::review};

// This text is compared with the action strings in the results, so enumName's spelling and the
// OPINION_ACTION constants must stay identical.
std::string_view actionName(OpinionFilter filter) { return enumName(filter); }

// A row's action as its pill and its tab say it: any action the rules do not
// know waits for a person.
std::string_view actionLabel(std::string_view action) {
    if (action == OPINION_ACTION_REWRITE) return "已改写";
    if (action == OPINION_ACTION_BLANK) return "已排除";
    return "待复核";
}

std::string_view tabLabel(OpinionFilter filter) {
    // `all` is handled first because actionLabel would give its name the fallback label, 待复核.
    return filter == OpinionFilter::all ? "全部" : actionLabel(actionName(filter));
}

std::string count(std::size_t n) { return std::to_string(n); }

std::string quoted(std::string_view text) { return "\u201C" + std::string(text) + "\u201D"; }

OpinionDropView dropOf(const OpinionState& s) {
    if (!s.table) {
        return {false, std::string(NO_FILE_TITLE),
                "必须包含" + quoted(OPINION_SOURCE_HEADER) + "和" + quoted(OPINION_TARGET_HEADER) + "表头"};
    }
    // The first number counts every data row, the second only the rows whose Q9 cell has text.
    return {true, s.table->fileName(),
            "共 " + count(s.table->rowCount()) + " 行，识别到 " + count(s.records.size()) + " 条有效Q9"};
}

OpinionProcessView processOf(const OpinionState& s) {
    OpinionProcessView view;
    view.arrow = std::string(PROCESS_ARROW);
    // A loaded table without any Q9 text leaves the button disabled, as does a run under way.
    view.enabled = !s.records.empty() && !s.run;
    if (!s.run) {
        view.label = std::string(PROCESS_LABEL);
        return view;
    }
    const std::size_t done = s.run->run.done();
    const std::size_t total = s.run->run.total();
    view.label = std::string(RUNNING_LABEL) + count(done) + "/" + count(total);
    // An empty run shows 0 instead of dividing by zero; 3 done of 8 gives 37.5.
    view.progressPercent = total == 0 ? 0.0 : static_cast<double>(done) / static_cast<double>(total) * 100.0;
    return view;
}

OpinionResultsView resultsOf(const OpinionState& s) {
    // Indexed like TABS, with slot 0 for `all`; the braces start every count at zero.
    std::array<std::size_t, TABS.size()> counts{};
    std::size_t selected = 0;
    for (const auto& row : s.results) {
        ++counts[0];
        for (std::size_t i = 1; i < TABS.size(); ++i) {
            // A row whose action matches no tab is counted under `all` alone, so the other tabs
            // can add up to less than the first.
            if (row->action == actionName(TABS[i])) ++counts[i];
        }
        if (row->selected) ++selected;
    }
    OpinionResultsView view;
    view.downloadText = "下载已整理CSV（" + count(selected) + "条）";
    view.downloadEnabled = selected > 0;
    for (std::size_t i = 0; i < TABS.size(); ++i) {
        view.tabs.push_back({TABS[i], std::string(tabLabel(TABS[i])), count(counts[i]), TABS[i] == s.filter});
    }
    view.elementId = std::string(OPINION_RESULTS_ELEMENT_ID);
    view.textLabel = std::string(OPINION_TARGET_HEADER);
    return view;
}

}  // namespace

// A namespace-scope const is local to its file by default; the header's extern declaration gives
// this one external linkage.
const std::string_view OPINION_FAILURE_TEXT = "处理失败，请重试";

bool filterAdmits(OpinionFilter filter, const OpinionResult& result) {
    return filter == OpinionFilter::all || result.action == actionName(filter);
}

OpinionSnapshot buildOpinionSnapshot(const OpinionState& s) {
    OpinionSnapshot snapshot;
    snapshot.drop = dropOf(s);
    snapshot.accessCode = s.accessCode;
    snapshot.process = processOf(s);
    snapshot.message = s.message;
    snapshot.messageElementId = std::string(OPINION_MESSAGE_ELEMENT_ID);
    snapshot.rules.assign(OPINION_RULES.begin(), OPINION_RULES.end());
    // Left unset without rows, which is how the page knows to show the empty state.
    if (!s.results.empty()) snapshot.results = resultsOf(s);
    return snapshot;
}

OpinionCardView opinionCardView(const OpinionResult& r) {
    OpinionCardView card;
    card.id = r.id;
    card.action = r.action;
    card.rowLabel = "第 " + std::to_string(r.rowNumber) + " 行";
    card.pill = std::string(actionLabel(r.action));
    // Rounds to a whole percent, halves upward: 0.856 becomes 85.6, then 86.1, and floor leaves
    // 86.
    card.confidence = "置信度 " + formatNumber(std::floor(r.confidence * 100 + 0.5)) + "%";
    card.q9 = r.q9;
    card.problemTag = r.problemTag.empty() ? std::string("无问题标签") : r.problemTag;
    card.text = r.rewrittenText;
    card.placeholder = r.action == OPINION_ACTION_BLANK ? "该条按规则留空" : "请复核或编辑";
    // An absent error and an empty one both mean no warning; a true value also guarantees that the
    // dereference below has something to read.
    card.warning = r.error && !r.error->empty();
    card.status = card.warning ? *r.error
                               : r.reasonCode + " · " + std::to_string(opinionTextLength(r.rewrittenText)) + "/" +
                                     std::to_string(OPINION_MAX_TEXT_LENGTH) + "字";
    card.selected = r.selected;
    // Text of white space alone cannot be ticked. It depends on the current text, not on the
    // action, so an excluded row becomes selectable once it has wording.
    card.selectable = !isBlank(r.rewrittenText);
    return card;
}

}  // namespace corvana
