#pragma once
// Native replay of a drawing onto a raster surface, encoded as PNG.
// The page replays the same drawing on a canvas instead.
#include <string>

#include "output/drawing.h"

namespace corvana {

// "data:image/png;base64," followed by the drawing as a PNG file in base64;
// empty text when no drawing surface can be had (no size set, a size the
// surface cannot hold, or a failed encoding).
std::string renderDrawingDataUri(const Drawing& drawing);

}  // namespace corvana
