#include "output/drawing_json.h"

#include <utility>

#include "output/json_text.h"

namespace corvana {

std::string drawingToJson(const Drawing& drawing) {
    Json ops = Json::array();
    for (const DrawOp& op : drawing) {
        Json j = Json::array({drawOpKindName(op.kind)});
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
        ops.push_back(std::move(j));
    }
    return jsonText(ops);
}

}  // namespace corvana
