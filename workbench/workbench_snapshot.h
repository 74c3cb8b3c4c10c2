#pragma once
// Everything the workbench screen shows, as one value: the view renders it
// as it stands and computes nothing of its own. Each struct is declared as a
// message (output/message_fields.h), from which its JSON and the page's
// TypeScript type come. The report's markup is not part of it: it crosses
// apart, only when `PreviewView::reportRevision` changes.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "output/message_fields.h"
#include "workbench/workbench_actions.h"

namespace corvana {

struct HeroView {
    std::string lead;       // first line of the heading
    std::string report;     // the report's name at the end of the second line
    std::string paragraph;
};
CORVANA_MESSAGE(HeroView, lead, report, paragraph)

struct SlotCardView {
    SourceKind slot = SourceKind::roster;
    std::string title;
    std::string hint;
    bool ready = false;    // holds a table
    bool loading = false;  // a picked file is being read
    std::string fileName;  // empty while the slot is empty
    std::string rowCount;  // data rows grouped by thousands ("1,234"); empty while empty
    std::string icon;      // "✓" while it holds a table, else "CSV"
    std::string detail;    // "<fileName> · <rowCount>行" while it holds a table, else the hint
    std::string buttonText;
};
CORVANA_MESSAGE(SlotCardView, slot, title, hint, ready, loading, fileName, rowCount, icon, detail, buttonText)

struct AttendanceView {
    bool ready = false;  // the attendance of the date was found
    std::string caption;
    std::string figure;
    std::string detail;
};
CORVANA_MESSAGE(AttendanceView, ready, caption, figure, detail)

struct DailySettingsView {
    std::string reportDate;
    AttendanceView attendance;
};
CORVANA_MESSAGE(DailySettingsView, reportDate, attendance)

struct ModelFieldView {
    std::string value;
    std::string placeholder;
    std::vector<std::string> suggestions;  // the first 80 model names
};
CORVANA_MESSAGE(ModelFieldView, value, placeholder, suggestions)

// The button reads "<label> <arrow>", the arrow set apart from the words.
struct GenerateButtonView {
    std::string label;
    std::string arrow;
    bool enabled = false;
};
CORVANA_MESSAGE(GenerateButtonView, label, arrow, enabled)

struct WeeklySettingsView {
    std::string startDate;
    std::string endDate;
    std::optional<ModelFieldView> model;  // delivery only
    GenerateButtonView generate;
};
CORVANA_MESSAGE(WeeklySettingsView, startDate, endDate, model, generate)

struct SettingsView {
    std::string title;
    std::string subtitle;
    std::optional<DailySettingsView> daily;    // daily mode
    std::optional<WeeklySettingsView> weekly;  // both weekly modes
};
CORVANA_MESSAGE(SettingsView, title, subtitle, daily, weekly)

struct EmptyStepView {
    std::string number;
    std::string text;
};
CORVANA_MESSAGE(EmptyStepView, number, text)

struct EmptyStateView {
    std::string heading;
    std::string line;
    std::vector<EmptyStepView> steps;
};
CORVANA_MESSAGE(EmptyStateView, heading, line, steps)

struct MetricCardView {
    std::string label;
    std::string figure;  // grouped by thousands
    std::string note;
    bool alert = false;  // the warning look
};
CORVANA_MESSAGE(MetricCardView, label, figure, note, alert)

struct DashboardView {
    std::string label;   // accessible name of the region
    std::string kicker;
    std::vector<MetricCardView> cards;
};
CORVANA_MESSAGE(DashboardView, label, kicker, cards)

// The id of the preview region: the page gives it to the region, effects
// name it (scroll to it, copy the report inside it).
inline constexpr std::string_view PREVIEW_ELEMENT_ID = "report-preview";

struct PreviewView {
    std::string kicker;
    std::string title;
    std::string subtitle;
    std::string downloadText;
    std::string copyText;
    std::string fallbackNotice;  // empty unless the last copy fell back
    std::string fileName;        // the saved document's suggested name
    std::string elementId;       // the id of the preview region
    std::string reportRevision;  // changes exactly when the report's markup changes
};
CORVANA_MESSAGE(PreviewView, kicker, title, subtitle, downloadText, copyText, fallbackNotice, fileName, elementId,
                reportRevision)

struct WorkbenchSnapshot {
    ReportMode mode = ReportMode::daily;
    HeroView hero;
    std::vector<SlotCardView> slots;  // the mode's slots, in order
    SettingsView settings;
    std::string alert;                        // empty: no alert
    std::optional<EmptyStateView> emptyState; // while no report is shown
    std::optional<DashboardView> dashboard;   // while a weekly report is shown
    std::optional<PreviewView> preview;       // while a report is shown
};
CORVANA_MESSAGE(WorkbenchSnapshot, mode, hero, slots, settings, alert, emptyState, dashboard, preview)

// The alert the page shows in place of the session's when the session could
// not answer an action, or a chart or the clipboard failed (spelled in
// workbench_view.cpp; the page gets it from its generated messages).
extern const std::string_view WORKBENCH_FAILURE_TEXT;

}  // namespace corvana
