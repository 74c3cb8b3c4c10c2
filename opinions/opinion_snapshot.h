#pragma once
// Everything the open-feedback screen shows, as one value: the view renders
// it as it stands and computes nothing of its own. The fixed texts of the
// screen (headings, the privacy note, the footer) are the page's; every text
// that depends on the state or restates a rule of the core is spelled in the
// core (opinion_view.cpp, hard_checks.h). The cards are not
// part of the snapshot: a card crosses to the page only when its view changed
// (OpinionPageUpdate), so an edit sends one card, not the list.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "opinions/opinion_actions.h"
#include "output/message_fields.h"

namespace corvana {

// The drop zone: the loaded file's name and "共 N 行，识别到 M 条有效Q9",
// or the invitation and the required headers.
struct OpinionDropView {
    bool ready = false;  // a table is loaded (is-ready)
    std::string title;
    std::string detail;
};
CORVANA_MESSAGE(OpinionDropView, ready, title, detail)

// The process button reads "<label> <arrow>"; during a run the bar is shown
// with its fill `progressPercent` wide.
struct OpinionProcessView {
    std::string label;
    std::string arrow;
    bool enabled = false;
    std::optional<double> progressPercent;  // only during a run
};
CORVANA_MESSAGE(OpinionProcessView, label, arrow, enabled, progressPercent)

struct OpinionTabView {
    OpinionFilter filter = OpinionFilter::all;
    std::string label;
    std::string count;
    bool active = false;
};
CORVANA_MESSAGE(OpinionTabView, filter, label, count, active)

// The elements a run brings into view (ScrollIntoView): its message, and the
// results once the first of them arrive.
inline constexpr std::string_view OPINION_MESSAGE_ELEMENT_ID = "opinion-message";
inline constexpr std::string_view OPINION_RESULTS_ELEMENT_ID = "opinion-results";

// The head of the results and the filter tabs, while there are results.
struct OpinionResultsView {
    std::string elementId;     // the results' element
    std::string downloadText;  // "下载已整理CSV（N条）"
    bool downloadEnabled = false;
    std::vector<OpinionTabView> tabs;
    std::string textLabel;  // the label of every card's text field: the target column's header
};
CORVANA_MESSAGE(OpinionResultsView, elementId, downloadText, downloadEnabled, tabs, textLabel)

struct OpinionSnapshot {
    OpinionDropView drop;
    std::string accessCode;
    OpinionProcessView process;
    std::string message;                     // empty: none shown
    std::string messageElementId;            // the message's element
    std::vector<std::string> rules;          // the rules panel's numbered list
    std::optional<OpinionResultsView> results;  // absent: the empty state is shown
};
CORVANA_MESSAGE(OpinionSnapshot, drop, accessCode, process, message, messageElementId, rules, results)

// The message the page shows in place of the session's when the session could
// not answer an action (spelled in opinion_view.cpp; the page gets it from
// its generated messages).
extern const std::string_view OPINION_FAILURE_TEXT;

// One result card.
struct OpinionCardView {
    std::string id;
    std::string action;       // the card's class is "is-" and this
    std::string rowLabel;     // "第 N 行"
    std::string pill;         // 已改写 / 已排除 / 待复核
    std::string confidence;   // "置信度 86%"
    std::string q9;
    std::string problemTag;   // or "无问题标签"
    std::string text;         // the text field's value
    std::string placeholder;
    std::string status;       // the warnings, or "<reasonCode> · <length>/180字"
    bool warning = false;     // the status is the warnings
    bool selected = false;    // the tick box
    bool selectable = false;  // the tick box is enabled
};
CORVANA_MESSAGE(OpinionCardView, id, action, rowLabel, pill, confidence, q9, problemTag, text, placeholder, status,
                warning, selected, selectable)

}  // namespace corvana
