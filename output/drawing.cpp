/*
 * Maps each kind of drawing operation to its canvas name, which toJsonValue writes as the first
 * element of an operation's array.
 */
#include "output/drawing.h"

namespace corvana {

const char* drawOpKindName(DrawOpKind kind) {
    switch (kind) {
        case DrawOpKind::setSize: return "setSize";
        case DrawOpKind::scale: return "scale";
        case DrawOpKind::fillStyle: return "fillStyle";
        case DrawOpKind::strokeStyle: return "strokeStyle";
        case DrawOpKind::lineWidth: return "lineWidth";
        case DrawOpKind::font: return "font";
        case DrawOpKind::textAlign: return "textAlign";
        case DrawOpKind::fillText: return "fillText";
        case DrawOpKind::fillRect: return "fillRect";
        case DrawOpKind::beginPath: return "beginPath";
        case DrawOpKind::moveTo: return "moveTo";
        case DrawOpKind::lineTo: return "lineTo";
        case DrawOpKind::arc: return "arc";
        case DrawOpKind::closePath: return "closePath";
        case DrawOpKind::fill: return "fill";
        case DrawOpKind::stroke: return "stroke";
    }
    // Reached only by a value outside the enumerators, as each of them returns above. Without a
    // default case, a compiler can warn when a new kind has no name.
    return "";
}

}  // namespace corvana
