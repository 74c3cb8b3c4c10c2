#pragma once
// A drawing as the JSON that the page replays on a canvas.
#include <string>

#include "output/drawing.h"
#include "output/json_text.h"

namespace corvana {

// One operation as a compact JSON array in the order of the canvas call:
// [name, text (when the operation has one), numbers...], e.g.
// ["font","bold 24px \"Microsoft YaHei\", Arial",700,24] or ["fillText","0",151,99].
// A drawing is the array of its operations; inside a message
// (output/message_json.h) it is written as that value directly.
Json toJsonValue(const DrawOp& op);

// The drawing's compact JSON text:
// [["setSize",1800,940],["scale",2,2],["fillStyle","#ffffff"],...].
std::string drawingToJson(const Drawing& drawing);

}  // namespace corvana
