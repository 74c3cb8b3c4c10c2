#pragma once
// The state held by WorkbenchModel and the values derived from it. Internal
// to the workbench: the model's actions change the state
// (workbench_model.cpp), the snapshot is drawn from it (workbench_view.cpp).
//
// A derived value is kept with the inputs it was computed from and computed
// again whenever it is read with other inputs, whatever action changed them:
// nothing has to remember to mark it out of date. Its computation is a
// function of those inputs alone, so an input it reads is an input it is
// keyed by.
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "intake/collator.h"
#include "intake/csv_table.h"
#include "reports/daily/daily_report.h"
#include "reports/weekly/weekly_figures.h"
#include "reports/weekly/weekly_report.h"
#include "workbench/workbench_model.h"

namespace corvana {

// Which object a value was computed from, without keeping the object alive.
// Two identities are equal only when they name the same object (or both name
// none): while an identity is held, the object's control block stays
// allocated, so no later object can be mistaken for it.
template <class T>
class Identity {
public:
    Identity() = default;
    Identity(const std::shared_ptr<const T>& object) : object_(object) {}
    // The object; null for none. Alive whenever the identity was just taken
    // from a held object, as inputs are.
    std::shared_ptr<const T> get() const { return object_.lock(); }
    friend bool operator==(const Identity& a, const Identity& b) {
        return !a.object_.owner_before(b.object_) && !b.object_.owner_before(a.object_);
    }

private:
    std::weak_ptr<const T> object_;
};

// A value computed by `Inputs::compute(inputs)` from the inputs alone, kept
// with those inputs and computed again when it is read with other ones. The
// value is shared and never changed, so that values computed from it can name
// it by Identity. A read may compute, so a model is read from one thread at a
// time, as it is driven.
template <class Inputs>
class Derived {
public:
    using Value = typename Inputs::Value;

    const std::shared_ptr<const Value>& get(const Inputs& inputs) const {
        if (!value_ || !(inputs_ == inputs)) {
            value_ = std::make_shared<const Value>(Inputs::compute(inputs));
            inputs_ = inputs;
            ++computations_;
        }
        return value_;
    }
    long long computations() const { return computations_; }

private:
    mutable Inputs inputs_{};
    mutable std::shared_ptr<const Value> value_;
    mutable long long computations_ = 0;
};

// ---- the inputs of each derived value (computed in workbench_model.cpp)

struct PeopleInputs {
    using Value = std::vector<std::string>;
    Identity<CsvTable> roster;
    bool operator==(const PeopleInputs&) const = default;
    static Value compute(const PeopleInputs& in);
};

struct AttendanceInputs {
    using Value = std::optional<Attendance>;  // none without a roster or a date
    Identity<CsvTable> roster;
    std::string reportDate;
    bool operator==(const AttendanceInputs&) const = default;
    static Value compute(const AttendanceInputs& in);
};

struct LineReportInputs {
    using Value = std::optional<DailyLineReport>;  // none without a call list or a readable date
    const DailyLine* line = nullptr;
    Identity<CsvTable> calls;
    std::string reportDate;
    Identity<std::vector<std::string>> people;
    bool operator==(const LineReportInputs&) const = default;
    static Value compute(const LineReportInputs& in);
};

struct DailyReportInputs {
    using Value = std::optional<DailyReport>;  // none until the attendance and every line are there
    std::string reportDate;
    Identity<std::optional<Attendance>> attendance;
    std::array<Identity<std::optional<DailyLineReport>>, 5> lines;
    Identity<std::vector<std::string>> people;
    bool operator==(const DailyReportInputs&) const = default;
    static Value compute(const DailyReportInputs& in);
};

struct ModelSuggestionsInputs {
    using Value = std::vector<std::string>;
    Identity<CsvTable> details;
    const Collator* collator = nullptr;
    bool operator==(const ModelSuggestionsInputs&) const = default;
    static Value compute(const ModelSuggestionsInputs& in);
};

// A report element's markup and its revision, a text that changes exactly
// when the markup does (the same markup always has the same revision); both
// empty while no report is shown.
struct ReportMarkup {
    std::string element;
    std::string revision;
};

struct DailyMarkupInputs {
    using Value = ReportMarkup;  // empty unless the roster knows the date
    Identity<std::optional<DailyReport>> report;
    bool operator==(const DailyMarkupInputs&) const = default;
    static Value compute(const DailyMarkupInputs& in);
};

// The PNG data URIs of a weekly report's charts (the pie chart's may be empty).
struct ChartImages {
    std::string bar;
    std::string pie;
};

struct WeeklyMarkupInputs {
    using Value = ReportMarkup;
    Identity<WeeklyReport> report;
    Identity<ChartImages> images;
    bool operator==(const WeeklyMarkupInputs&) const = default;
    static Value compute(const WeeklyMarkupInputs& in);
};

// ---- the state

// The two exports of the shown report.
enum class ExportKind { copy, save };

inline constexpr std::size_t REPORT_MODE_COUNT = static_cast<std::size_t>(ReportMode::opinions) + 1;

// What the screen holds: everything an action sets and the snapshot is drawn
// from, and nothing computed from it.
struct WorkbenchScreenState {
    ReportMode mode = ReportMode::daily;
    std::array<std::shared_ptr<const CsvTable>, SOURCE_KIND_COUNT> tables;  // by SourceKind
    // Loads under way, by slot and by the mode they started in.
    std::array<std::array<int, REPORT_MODE_COUNT>, SOURCE_KIND_COUNT> loading{};
    std::string reportDate;
    std::string startDate;
    std::string endDate;
    std::string modelName = std::string(PROPOSED_MODEL_NAME);
    std::shared_ptr<const WeeklyReport> weeklyReport;
    long long weeklyReportId = 0;  // counts the reports set; a chart rendering names the one it is for
    std::shared_ptr<const ChartImages> chartImages;  // of the current weekly report, once rendered
    // Copies and saves asked for while the shown weekly report's pictures
    // were missing, in the order asked; its pictures release them.
    std::vector<ExportKind> heldExports;
    std::string errorMessage;
    CopyState copyState = CopyState::idle;
};

struct WorkbenchState : WorkbenchScreenState {
    explicit WorkbenchState(const Collator& c) : collator(c) {}
    const Collator& collator;

    const std::shared_ptr<const CsvTable>& table(SourceKind slot) const {
        return tables[static_cast<std::size_t>(slot)];
    }
    // Whether a load into the slot started in the mode shown is under way.
    bool slotLoading(SourceKind slot) const;

    // The derived values, each up to date with the state when read. A
    // reference stays valid until the state changes.
    const std::vector<std::string>& people() const { return *peopleValue(); }
    const std::optional<Attendance>& attendance() const { return *attendanceValue(); }
    // The daily figures, when the attendance (also of a date the roster
    // lacks) and every line's figures are there.
    const std::optional<DailyReport>& dailyReport() const { return *dailyReportValue(); }
    const std::vector<std::string>& modelSuggestions() const;

    bool weeklyReportShown() const;
    // The title of the report shown, which names its document and its file;
    // empty while none is.
    std::string reportTitle() const;
    // The report that is shown (empty markup when none is).
    const ReportMarkup& shownReport() const;

private:
    friend struct WorkbenchTestAccess;

    const std::shared_ptr<const std::vector<std::string>>& peopleValue() const;
    const std::shared_ptr<const std::optional<Attendance>>& attendanceValue() const;
    const std::shared_ptr<const std::optional<DailyLineReport>>& lineReportValue(std::size_t line) const;
    const std::shared_ptr<const std::optional<DailyReport>>& dailyReportValue() const;
    const ReportMarkup& dailyMarkup() const;
    const ReportMarkup& weeklyMarkup() const;

    Derived<PeopleInputs> people_;
    Derived<AttendanceInputs> attendance_;
    std::array<Derived<LineReportInputs>, 5> lineReports_;
    Derived<DailyReportInputs> dailyReport_;
    Derived<ModelSuggestionsInputs> modelSuggestions_;
    Derived<DailyMarkupInputs> dailyMarkup_;
    Derived<WeeklyMarkupInputs> weeklyMarkup_;
};

WorkbenchSnapshot buildWorkbenchSnapshot(const WorkbenchState& state);
// "班表中未找到" and the date's roster header ("该日期" when the text names none).
std::string rosterLacksDateText(const Attendance& attendance);

}  // namespace corvana
