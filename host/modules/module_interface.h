#pragma once
// The interface between corvana-report and its two modules, the shared
// objects beside it that it loads on first use (host/modules/modules.cpp): the chart
// module (host/modules/chart_module.cpp: drawings as PNG images, on cairo and pango)
// and the page server module (host/server/page_server_module.cpp: the HTTP server of
// `serve`, on Boost.Asio and Beast). Only the commands that draw a chart or
// serve the page load those libraries.
//
// The interface is plain C. Each module exports one symbol, a constant table
// of function pointers. Texts go in as pointer and length. Texts come back
// through a CorvanaTextSink that the caller passes: the module hands it the
// bytes, which are valid only during that call, so the caller copies them.
// Nothing allocated on one side is freed on the other, and no exception
// leaves a module.
#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

#define CORVANA_MODULE_EXPORT __attribute__((visibility("default")))

typedef void (*CorvanaTextSink)(void* context, const char* text, size_t length);

// ---- the chart module ----

// One drawing operation (corvana::DrawOp, output/drawing.h): `kind` is the
// corvana::DrawOpKind as a number.
typedef struct CorvanaDrawOp {
    int kind;
    const char* text;
    size_t textLength;
    const double* numbers;
    size_t numberCount;
} CorvanaDrawOp;

typedef struct CorvanaChartModule {
    // Replays the drawing (renderDrawingDataUri, output/drawing_render.h) and
    // hands `sink` its PNG data URI, which is empty when no surface can be
    // had; returns 1. On an error within the module it hands `sink` the
    // error's text instead and returns 0.
    int (*renderDataUri)(const CorvanaDrawOp* ops, size_t count, CorvanaTextSink sink, void* context);
} CorvanaChartModule;

#define CORVANA_CHART_MODULE_ENTRY "corvana_chart_module"
CORVANA_MODULE_EXPORT extern const CorvanaChartModule corvana_chart_module;

// ---- the page server module ----

// One file of the page (corvana::host::Resource, host/resources/resources.h).
typedef struct CorvanaResource {
    const char* path;
    size_t pathLength;
    const char* mediaType;
    size_t mediaTypeLength;
    const unsigned char* brotli;
    size_t brotliLength;
    size_t size;
} CorvanaResource;

// A server (corvana::host::PageServer, host/server/page_server.h), known to the
// program only by its address.
typedef struct CorvanaPageServer CorvanaPageServer;

typedef struct CorvanaPageServerModule {
    // A server of the page's files, which must outlive it, that forwards the
    // rewrite service's requests to `rewriteService` (the service's address;
    // NULL: none, refused), serves /desktop/ from the folder `desktopDir`
    // (NULL: none, 404) and holds at most `connectionsPerAddress` connections
    // from one address; NULL after handing `refusal` the message when it
    // cannot serve them, the address is not one or the folder does not exist.
    CorvanaPageServer* (*create)(const CorvanaResource* resources, size_t count, const char* rewriteService,
                                 size_t rewriteServiceLength, const char* desktopDir, size_t desktopDirLength,
                                 size_t connectionsPerAddress, CorvanaTextSink refusal, void* context);
    // Binds to host:port (port 0: a free port) and returns the bound port; 0
    // after handing `refusal` the message.
    int (*bind)(CorvanaPageServer* server, const char* host, size_t hostLength, int port,
                CorvanaTextSink refusal, void* context);
    // Answers requests until stop; returns 1, or 0 when the server ended on an
    // error of its own.
    int (*run)(CorvanaPageServer* server);
    // Ends run, from any thread, whether run has started yet or not.
    void (*stop)(CorvanaPageServer* server);
    void (*destroy)(CorvanaPageServer* server);
} CorvanaPageServerModule;

#define CORVANA_PAGE_SERVER_MODULE_ENTRY "corvana_page_server_module"
CORVANA_MODULE_EXPORT extern const CorvanaPageServerModule corvana_page_server_module;

#ifdef __cplusplus
}
#endif
