#include "workbench/workbench_json.h"

#include <nlohmann/json.hpp>
#include <type_traits>

#include "output/drawing_json.h"

namespace corvana {
namespace {

using Json = nlohmann::ordered_json;

// Text of a JSON value, invalid UTF-8 replaced by U+FFFD: file names and
// cells come from outside and must never make serialising fail.
std::string dumped(const Json& j) { return j.dump(-1, ' ', false, Json::error_handler_t::replace); }

const Json& field(const Json& action, const char* name) {
    const auto it = action.find(name);
    if (it == action.end()) throw BadActionJson(std::string("action: missing field ") + name);
    return *it;
}

std::string textField(const Json& action, const char* name) {
    const Json& value = field(action, name);
    if (!value.is_string()) throw BadActionJson(std::string("action: field ") + name + " is not text");
    return value.get<std::string>();
}

template <class E>
E enumField(const Json& action, const char* name, std::optional<E> (*fromName)(std::string_view)) {
    const auto value = fromName(textField(action, name));
    if (!value) throw BadActionJson(std::string("action: unknown value of ") + name);
    return *value;
}

Json drawingJson(const Drawing& drawing) { return Json::parse(drawingToJson(drawing)); }

Json snapshotJson(const WorkbenchSnapshot& s) {
    Json j;
    j["mode"] = reportModeName(s.mode);
    j["hero"] = {{"lead", s.hero.lead}, {"report", s.hero.report}, {"paragraph", s.hero.paragraph}};
    Json slots = Json::array();
    for (const SlotCardView& c : s.slots) {
        slots.push_back({{"slot", sourceKindName(c.slot)},
                         {"title", c.title},
                         {"hint", c.hint},
                         {"ready", c.ready},
                         {"loading", c.loading},
                         {"fileName", c.fileName},
                         {"rowCount", c.rowCount},
                         {"buttonText", c.buttonText}});
    }
    j["slots"] = std::move(slots);
    Json settings = {{"title", s.settings.title}, {"subtitle", s.settings.subtitle}};
    if (const auto& d = s.settings.daily) {
        settings["daily"] = {{"reportDate", d->reportDate},
                             {"attendance",
                              {{"ready", d->attendance.ready},
                               {"caption", d->attendance.caption},
                               {"figure", d->attendance.figure},
                               {"detail", d->attendance.detail}}}};
    } else {
        settings["daily"] = nullptr;
    }
    if (const auto& w = s.settings.weekly) {
        Json weekly = {{"startDate", w->startDate}, {"endDate", w->endDate}};
        if (w->model) {
            weekly["model"] = {{"value", w->model->value},
                               {"placeholder", w->model->placeholder},
                               {"suggestions", w->model->suggestions}};
        } else {
            weekly["model"] = nullptr;
        }
        weekly["generate"] = {{"text", w->generate.text}, {"enabled", w->generate.enabled}};
        settings["weekly"] = std::move(weekly);
    } else {
        settings["weekly"] = nullptr;
    }
    j["settings"] = std::move(settings);
    j["alert"] = s.alert;
    if (const auto& e = s.emptyState) {
        Json steps = Json::array();
        for (const EmptyStepView& step : e->steps) steps.push_back({{"number", step.number}, {"text", step.text}});
        j["emptyState"] = {{"heading", e->heading}, {"line", e->line}, {"steps", std::move(steps)}};
    } else {
        j["emptyState"] = nullptr;
    }
    if (const auto& d = s.dashboard) {
        Json cards = Json::array();
        for (const MetricCardView& c : d->cards) {
            cards.push_back({{"label", c.label}, {"figure", c.figure}, {"note", c.note}, {"alert", c.alert}});
        }
        j["dashboard"] = {{"label", d->label}, {"kicker", d->kicker}, {"cards", std::move(cards)}};
    } else {
        j["dashboard"] = nullptr;
    }
    if (const auto& p = s.preview) {
        j["preview"] = {{"kicker", p->kicker},
                        {"title", p->title},
                        {"subtitle", p->subtitle},
                        {"downloadText", p->downloadText},
                        {"copyText", p->copyText},
                        {"fallbackNotice", p->fallbackNotice},
                        {"reportHtml", p->reportHtml},
                        {"exportDocument", p->exportDocument},
                        {"fileName", p->fileName}};
    } else {
        j["preview"] = nullptr;
    }
    return j;
}

Json effectJson(const WorkbenchEffect& effect) {
    return std::visit(
        [](const auto& e) -> Json {
            using E = std::decay_t<decltype(e)>;
            if constexpr (std::is_same_v<E, ScrollIntoView>) {
                return {{"type", "scrollIntoView"}, {"delayMs", e.delayMs}, {"elementId", e.elementId}};
            } else if constexpr (std::is_same_v<E, RenderCharts>) {
                return {{"type", "renderCharts"},
                        {"reportId", e.reportId},
                        {"bar", drawingJson(e.bar)},
                        {"pie", e.pie ? drawingJson(*e.pie) : Json(nullptr)}};
            } else if constexpr (std::is_same_v<E, CopyToClipboard>) {
                return {{"type", "copyToClipboard"}, {"html", e.html}, {"elementId", e.elementId}};
            } else {
                static_assert(std::is_same_v<E, SaveFile>);
                return {{"type", "saveFile"}, {"fileName", e.fileName}, {"mimeType", e.mimeType}, {"content", e.content}};
            }
        },
        effect);
}

}  // namespace

WorkbenchAction actionFromJson(std::string_view text, std::string bytes) {
    Json a;
    try {
        a = Json::parse(text);
    } catch (const Json::exception& e) {
        throw BadActionJson(std::string("action: not JSON: ") + e.what());
    }
    if (!a.is_object()) throw BadActionJson("action: not an object");
    const std::string type = textField(a, "type");
    if (type == "switchMode") return SwitchMode{enumField<ReportMode>(a, "mode", reportModeFromName)};
    if (type == "startSlotLoad") return StartSlotLoad{enumField<SourceKind>(a, "slot", sourceKindFromName)};
    if (type == "finishSlotLoad") {
        FinishSlotLoad load;
        load.slot = enumField<SourceKind>(a, "slot", sourceKindFromName);
        load.startedIn = enumField<ReportMode>(a, "startedIn", reportModeFromName);
        load.fileName = textField(a, "fileName");
        const auto failed = a.find("readFailed");
        load.readFailed = failed != a.end() && failed->is_boolean() && failed->get<bool>();
        if (!load.readFailed) load.bytes = std::move(bytes);
        return load;
    }
    if (type == "setReportDate") return SetReportDate{textField(a, "date")};
    if (type == "setStartDate") return SetStartDate{textField(a, "date")};
    if (type == "setEndDate") return SetEndDate{textField(a, "date")};
    if (type == "setModelName") return SetModelName{textField(a, "name")};
    if (type == "generateWeeklyReport") return GenerateWeeklyReport{};
    if (type == "chartImagesRendered") {
        const Json& id = field(a, "reportId");
        if (!id.is_number_integer()) throw BadActionJson("action: reportId is not a whole number");
        return ChartImagesRendered{id.get<long long>(), textField(a, "bar"), textField(a, "pie")};
    }
    if (type == "copyReport") return CopyReport{};
    if (type == "copyFinished") return CopyFinished{enumField<CopyState>(a, "state", copyStateFromName)};
    if (type == "downloadReportHtml") return DownloadReportHtml{};
    throw BadActionJson("action: unknown type " + type);
}

std::string actionToJson(const WorkbenchAction& action) {
    const Json j = std::visit(
        [](const auto& a) -> Json {
            using A = std::decay_t<decltype(a)>;
            if constexpr (std::is_same_v<A, SwitchMode>) return {{"type", "switchMode"}, {"mode", reportModeName(a.mode)}};
            else if constexpr (std::is_same_v<A, StartSlotLoad>) return {{"type", "startSlotLoad"}, {"slot", sourceKindName(a.slot)}};
            else if constexpr (std::is_same_v<A, FinishSlotLoad>) {
                Json j = {{"type", "finishSlotLoad"},
                          {"slot", sourceKindName(a.slot)},
                          {"startedIn", reportModeName(a.startedIn)},
                          {"fileName", a.fileName}};
                if (a.readFailed) j["readFailed"] = true;
                return j;
            }
            else if constexpr (std::is_same_v<A, SetReportDate>) return {{"type", "setReportDate"}, {"date", a.date}};
            else if constexpr (std::is_same_v<A, SetStartDate>) return {{"type", "setStartDate"}, {"date", a.date}};
            else if constexpr (std::is_same_v<A, SetEndDate>) return {{"type", "setEndDate"}, {"date", a.date}};
            else if constexpr (std::is_same_v<A, SetModelName>) return {{"type", "setModelName"}, {"name", a.name}};
            else if constexpr (std::is_same_v<A, GenerateWeeklyReport>) return {{"type", "generateWeeklyReport"}};
            else if constexpr (std::is_same_v<A, ChartImagesRendered>)
                return {{"type", "chartImagesRendered"}, {"reportId", a.reportId}, {"bar", a.bar}, {"pie", a.pie}};
            else if constexpr (std::is_same_v<A, CopyReport>) return {{"type", "copyReport"}};
            else if constexpr (std::is_same_v<A, CopyFinished>) return {{"type", "copyFinished"}, {"state", copyStateName(a.state)}};
            else {
                static_assert(std::is_same_v<A, DownloadReportHtml>);
                return {{"type", "downloadReportHtml"}};
            }
        },
        action);
    return dumped(j);
}

std::string snapshotToJson(const WorkbenchSnapshot& snapshot) { return dumped(snapshotJson(snapshot)); }

std::string effectToJson(const WorkbenchEffect& effect) { return dumped(effectJson(effect)); }

std::string dispatchResultToJson(const DispatchResult& result) {
    Json effects = Json::array();
    for (const WorkbenchEffect& e : result.effects) effects.push_back(effectJson(e));
    return dumped(Json{{"snapshot", snapshotJson(result.snapshot)}, {"effects", std::move(effects)}});
}

}  // namespace corvana
