#pragma once
// Everything the workbench screen shows, as one value: the view renders it
// as it stands and computes nothing of its own.
#include <optional>
#include <string>
#include <vector>

#include "workbench/workbench_actions.h"

namespace corvana {

struct HeroView {
    std::string lead;       // first line of the heading
    std::string report;     // the report's name at the end of the second line
    std::string paragraph;
};

struct SlotCardView {
    SourceKind slot = SourceKind::roster;
    std::string title;
    std::string hint;
    bool ready = false;    // holds a table
    bool loading = false;  // a picked file is being read
    std::string fileName;  // empty while the slot is empty
    std::string rowCount;  // data rows grouped by thousands ("1,234"); empty while empty
    std::string buttonText;
};

struct AttendanceView {
    bool ready = false;  // the attendance of the date was found
    std::string caption;
    std::string figure;
    std::string detail;
};

struct DailySettingsView {
    std::string reportDate;
    AttendanceView attendance;
};

struct ModelFieldView {
    std::string value;
    std::string placeholder;
    std::vector<std::string> suggestions;  // the first 80 model names
};

struct GenerateButtonView {
    std::string text;
    bool enabled = false;
};

struct WeeklySettingsView {
    std::string startDate;
    std::string endDate;
    std::optional<ModelFieldView> model;  // delivery only
    GenerateButtonView generate;
};

struct SettingsView {
    std::string title;
    std::string subtitle;
    std::optional<DailySettingsView> daily;    // daily mode
    std::optional<WeeklySettingsView> weekly;  // both weekly modes
};

struct EmptyStepView {
    std::string number;
    std::string text;
};

struct EmptyStateView {
    std::string heading;
    std::string line;
    std::vector<EmptyStepView> steps;
};

struct MetricCardView {
    std::string label;
    std::string figure;  // grouped by thousands
    std::string note;
    bool alert = false;  // the warning look
};

struct DashboardView {
    std::string label;   // accessible name of the region
    std::string kicker;
    std::vector<MetricCardView> cards;
};

struct PreviewView {
    std::string kicker;
    std::string title;
    std::string subtitle;
    std::string downloadText;
    std::string copyText;
    std::string fallbackNotice;  // empty unless the last copy fell back
    std::string reportHtml;      // the report element's markup
    std::string exportDocument;  // the stand-alone document copied and saved
    std::string fileName;        // the saved document's suggested name
};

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

}  // namespace corvana
