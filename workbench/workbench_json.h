#pragma once
// The JSON forms of the workbench's actions, snapshots and effects: what
// crosses between the page and WorkbenchModel. Field names are those of the
// C++ structs; enumerations travel as their names ("daily", "roster").
#include <stdexcept>
#include <string>
#include <string_view>

#include "workbench/workbench_model.h"

namespace corvana {

// A malformed action: not JSON, an unknown type or name, a missing field.
class BadActionJson : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

// {"type":"finishSlotLoad","slot":"roster",...}; the file bytes of a
// finishSlotLoad travel beside the text. Throws BadActionJson.
WorkbenchAction actionFromJson(std::string_view json, std::string bytes = {});
// The inverse for every action (the bytes and a pre-read table are left out).
std::string actionToJson(const WorkbenchAction& action);

std::string snapshotToJson(const WorkbenchSnapshot& snapshot);
std::string effectToJson(const WorkbenchEffect& effect);
// {"snapshot":{...},"effects":[...]}
std::string dispatchResultToJson(const DispatchResult& result);

}  // namespace corvana
