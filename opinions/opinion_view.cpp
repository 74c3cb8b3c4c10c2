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

constexpr std::string_view NO_FILE_TITLE = "选择开放意见CSV";
constexpr std::string_view NO_FILE_DETAIL = "必须包含“Q9备注/用户其他的意见和建议”和“修改后开放意见”表头";
constexpr std::string_view PROCESS_LABEL = "开始整理开放意见";
constexpr std::string_view RUNNING_LABEL = "AI处理中 ";
constexpr std::string_view PROCESS_ARROW = "→";

struct TabText {
    OpinionFilter filter;
    std::string_view label;
};
constexpr std::array<TabText, 4> TABS = {{
    {OpinionFilter::all, "全部"},
    {OpinionFilter::rewrite, "已改写"},
    {OpinionFilter::blank, "已排除"},
    {OpinionFilter::review, "待复核"},
}};

std::string_view actionName(OpinionFilter filter) { return enumName(filter); }

std::string count(std::size_t n) { return std::to_string(n); }

OpinionDropView dropOf(const OpinionState& s) {
    if (!s.table) return {false, std::string(NO_FILE_TITLE), std::string(NO_FILE_DETAIL)};
    return {true, s.table->fileName(),
            "共 " + count(s.table->rowCount()) + " 行，识别到 " + count(s.records.size()) + " 条有效Q9"};
}

OpinionProcessView processOf(const OpinionState& s) {
    OpinionProcessView view;
    view.arrow = std::string(PROCESS_ARROW);
    view.enabled = !s.records.empty() && !s.run;
    if (!s.run) {
        view.label = std::string(PROCESS_LABEL);
        return view;
    }
    const std::size_t done = s.run->run.done();
    const std::size_t total = s.run->run.total();
    view.label = std::string(RUNNING_LABEL) + count(done) + "/" + count(total);
    view.progressPercent = total == 0 ? 0.0 : static_cast<double>(done) / static_cast<double>(total) * 100.0;
    return view;
}

OpinionResultsView resultsOf(const OpinionState& s) {
    std::array<std::size_t, TABS.size()> counts{};
    std::size_t selected = 0;
    for (const auto& row : s.results) {
        ++counts[0];
        for (std::size_t i = 1; i < TABS.size(); ++i) {
            if (row->action == actionName(TABS[i].filter)) ++counts[i];
        }
        if (row->selected) ++selected;
    }
    OpinionResultsView view;
    view.downloadText = "下载已整理CSV（" + count(selected) + "条）";
    view.downloadEnabled = selected > 0;
    for (std::size_t i = 0; i < TABS.size(); ++i) {
        view.tabs.push_back({TABS[i].filter, std::string(TABS[i].label), count(counts[i]), TABS[i].filter == s.filter});
    }
    return view;
}

std::string pillOf(std::string_view action) {
    if (action == OPINION_ACTION_REWRITE) return "已改写";
    if (action == OPINION_ACTION_BLANK) return "已排除";
    return "待复核";
}

}  // namespace

bool filterAdmits(OpinionFilter filter, const OpinionResult& result) {
    return filter == OpinionFilter::all || result.action == actionName(filter);
}

OpinionSnapshot buildOpinionSnapshot(const OpinionState& s) {
    OpinionSnapshot snapshot;
    snapshot.drop = dropOf(s);
    snapshot.accessCode = s.accessCode;
    snapshot.process = processOf(s);
    snapshot.message = s.message;
    if (!s.results.empty()) snapshot.results = resultsOf(s);
    return snapshot;
}

OpinionCardView opinionCardView(const OpinionResult& r) {
    OpinionCardView card;
    card.id = r.id;
    card.action = r.action;
    card.rowLabel = "第 " + std::to_string(r.rowNumber) + " 行";
    card.pill = pillOf(r.action);
    card.confidence = "置信度 " + formatNumber(std::floor(r.confidence * 100 + 0.5)) + "%";
    card.q9 = r.q9;
    card.problemTag = r.problemTag.empty() ? std::string("无问题标签") : r.problemTag;
    card.text = r.rewrittenText;
    card.placeholder = r.action == OPINION_ACTION_BLANK ? "该条按规则留空" : "请复核或编辑";
    card.warning = r.error && !r.error->empty();
    card.status = card.warning ? *r.error
                               : r.reasonCode + " · " + std::to_string(opinionTextLength(r.rewrittenText)) + "/" +
                                     std::to_string(OPINION_MAX_TEXT_LENGTH) + "字";
    card.selected = r.selected;
    card.selectable = !isBlank(r.rewrittenText);
    return card;
}

}  // namespace corvana
