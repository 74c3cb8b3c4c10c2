#pragma once
// The page build (index.html and its assets) compiled into this program. The
// definition is generated at build time from the page's build folder by
// tools/embed_resources.cpp; corvana-report links the real page, the tests a
// small fixture page (testdata/page). Empty when the page was not built.
#include "host/resources/resources.h"

namespace corvana::host {

ResourceTable pageResources();

}  // namespace corvana::host
