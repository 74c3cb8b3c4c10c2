/*
 * Maps the workbench's enumerations to and from their text names by a linear search in one table
 * per enumeration, so both directions share one spelling.
 */
#include "workbench/workbench_actions.h"

#include <array>
#include <utility>

namespace corvana {
namespace {

template <class E, std::size_t N>
std::optional<E> fromName(const std::array<std::pair<E, const char*>, N>& names, std::string_view name) {
    // The match is exact and case-sensitive: "roster" finds its slot, while "Roster" or an empty
    // text gives nullopt.
    for (const auto& [value, text] : names) {
        if (name == text) return value;
    }
    return std::nullopt;
}

template <class E, std::size_t N>
const char* nameOf(const std::array<std::pair<E, const char*>, N>& names, E value) {
    for (const auto& [v, text] : names) {
        if (v == value) return text;
    }
    // Reached only by a value without a row in the table; the caller gets an empty text, never a
    // null pointer.
    return "";
}

constexpr std::array<std::pair<ReportMode, const char*>, 4> MODE_NAMES = {{
    {ReportMode::daily, "daily"},
    {ReportMode::delivery, "delivery"},
    {ReportMode::afterSales, "afterSales"},
    {ReportMode::opinions, "opinions"},
}};

// A new SourceKind needs a row here. The array's size follows SOURCE_KIND_COUNT, so a forgotten
// row would still compile, as a zero value with a null name that fromName cannot compare with.
constexpr std::array<std::pair<SourceKind, const char*>, SOURCE_KIND_COUNT> SLOT_NAMES = {{
    {SourceKind::roster, "roster"},
    {SourceKind::dailyDelivery, "dailyDelivery"},
    {SourceKind::dailyAfterSales, "dailyAfterSales"},
    {SourceKind::dailyLowScore, "dailyLowScore"},
    {SourceKind::dailyLfp, "dailyLfp"},
    {SourceKind::dailyFaultRepair, "dailyFaultRepair"},
    {SourceKind::stats, "stats"},
    {SourceKind::details, "details"},
}};

constexpr std::array<std::pair<CopyState, const char*>, 3> COPY_STATE_NAMES = {{
    {CopyState::idle, "idle"},
    {CopyState::done, "done"},
    {CopyState::fallback, "fallback"},
}};

}  // namespace

const char* reportModeName(ReportMode mode) { return nameOf(MODE_NAMES, mode); }
const char* sourceKindName(SourceKind slot) { return nameOf(SLOT_NAMES, slot); }
const char* copyStateName(CopyState state) { return nameOf(COPY_STATE_NAMES, state); }
std::optional<ReportMode> reportModeFromName(std::string_view name) { return fromName(MODE_NAMES, name); }
std::optional<SourceKind> sourceKindFromName(std::string_view name) { return fromName(SLOT_NAMES, name); }
std::optional<CopyState> copyStateFromName(std::string_view name) { return fromName(COPY_STATE_NAMES, name); }

}  // namespace corvana
