// The chart module: renderDrawingDataUri behind the C interface of
// host/modules/module_interface.h, built as a shared module with cairo and pango.
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "host/modules/module_interface.h"
#include "output/drawing.h"
#include "output/drawing_render.h"

namespace {

// Copies texts and numbers into the drawing, so nothing in it points into the caller's memory. The
// kind is cast without a check and must be the number of a DrawOpKind.
corvana::Drawing drawingOf(const CorvanaDrawOp* ops, size_t count) {
    corvana::Drawing drawing;
    drawing.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        const CorvanaDrawOp& op = ops[i];
        drawing.push_back({static_cast<corvana::DrawOpKind>(op.kind), std::string(op.text, op.textLength),
                           std::vector<double>(op.numbers, op.numbers + op.numberCount)});
    }
    return drawing;
}

int renderDataUri(const CorvanaDrawOp* ops, size_t count, CorvanaTextSink sink, void* context) {
    try {
        const std::string uri = corvana::renderDrawingDataUri(drawingOf(ops, count));
        // `uri` is destroyed when the block ends, so the sink has to copy the bytes during the
        // call.
        sink(context, uri.data(), uri.size());
        return 1;
    } catch (const std::exception& e) {
        // The view points into the exception's own text, so the sink must be called before this
        // handler ends.
        const std::string_view message = e.what();
        sink(context, message.data(), message.size());
    }
    return 0;
}

}  // namespace

const CorvanaChartModule corvana_chart_module = {renderDataUri};
