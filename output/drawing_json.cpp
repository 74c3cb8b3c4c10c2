/*
 * Writes operations as JSON arrays headed by their canvas name.
 */
#include "output/drawing_json.h"

#include "output/message_json.h"

namespace corvana {

Json toJsonValue(const DrawOp& op) {
    Json j = Json::array({drawOpKindName(op.kind)});
    // The kind decides whether text is written, so a fillText with empty text still keeps that
    // slot and its x stays at index 2.
    switch (op.kind) {
        case DrawOpKind::fillStyle:
        case DrawOpKind::strokeStyle:
        case DrawOpKind::font:
        case DrawOpKind::textAlign:
        case DrawOpKind::fillText:
            j.push_back(op.text);
            break;
        default:
            break;
    }
    for (double n : op.numbers) j.push_back(jsonNumber(n));
    return j;
}

std::string drawingToJson(const Drawing& drawing) { return messageToJsonText(drawing); }

}  // namespace corvana
