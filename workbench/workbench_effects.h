#pragma once
// What WorkbenchModel asks its shell to do: plain data, performed outside the
// core, whose outcomes come back as actions. Each effect is declared as a
// message (output/message_fields.h).
#include <optional>
#include <string>
#include <variant>

#include "output/message_fields.h"
#include "output/save_file.h"
#include "reports/weekly/chart_drawing.h"
#include "screen/scroll_into_view.h"

namespace corvana {

// ScrollIntoView: screen/scroll_into_view.h.
// Replay the drawings (the pie chart may be absent) and send the PNG data URIs
// back as ChartImagesRendered with the same reportId.
struct RenderCharts {
    long long reportId = 0;
    Drawing bar;
    std::optional<Drawing> pie;
};
CORVANA_MESSAGE(RenderCharts, reportId, bar, pie)
// Put one clipboard entry with the document as HTML and, as plain text, the
// visible text of the report element (`reportSelector`) inside the region
// `elementId`; fall back to selecting that element and the copy command;
// report CopyFinished.
struct CopyToClipboard {
    std::string html;
    std::string elementId;
    std::string reportSelector;
};
CORVANA_MESSAGE(CopyToClipboard, html, elementId, reportSelector)
// SaveFile: output/save_file.h.

using WorkbenchEffect = std::variant<ScrollIntoView, RenderCharts, CopyToClipboard, SaveFile>;
CORVANA_MESSAGE_UNION(WorkbenchEffect)

}  // namespace corvana
