#pragma once
// A drawing as the JSON text that the page replays on a canvas.
#include <string>

#include "output/drawing.h"

namespace corvana {

// A compact JSON array, one array per operation in the order of the canvas
// call: [name, text (when the operation has one), numbers...], e.g.
// [["setSize",1800,940],["scale",2,2],["fillStyle","#ffffff"],
// ["font","bold 24px \"Microsoft YaHei\", Arial",700,24],["fillText","0",151,99]].
std::string drawingToJson(const Drawing& drawing);

}  // namespace corvana
