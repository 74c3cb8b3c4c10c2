#include <emscripten/bind.h>

#include "intake/csv_table.h"
#include "intake/decode.h"

EMSCRIPTEN_BINDINGS(corvana_core) {}
