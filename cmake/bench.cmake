# corvana_bench (run by `make bench`, together with bench/wasm_bench.mjs), on
# the sample files (samples/) of one day with 100,000 rows in every call list:
# - intake speed and memory on the weekly delivery call list;
# - the daily and weekly reports,
#   the two weekly charts drawn and encoded (cairo, hence corvana_native),
#   and corvana-report daily end to end against corvana-report table.
if(NOT CORVANA_FUZZ)  # the fuzz build needs only the fuzz targets
  add_executable(corvana_bench bench/bench_main.cpp bench/bench_inputs.cpp
                               bench/reports_bench.cpp)
  target_link_libraries(corvana_bench PRIVATE corvana_native)
  target_compile_definitions(corvana_bench PRIVATE CORVANA_REPORT_CLI_PATH="$<TARGET_FILE:corvana-report>")
  add_dependencies(corvana_bench corvana-report)
  set_target_properties(corvana_bench PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
  if(NOT MSVC)
    target_compile_options(corvana_bench PRIVATE -Wall -Wextra)
  endif()

  # corvana_serve_bench (run by `make bench`): corvana-report serve, with the
  # page compiled in, under many keep-alive clients, under stalled ones and
  # with many clients behind one address; corvana_serve_downloads_bench: serve
  # carrying a large release to slow clients.
  add_executable(corvana_serve_bench bench/serve_bench.cpp)
  target_link_libraries(corvana_serve_bench PRIVATE corvana_page corvana_resources)
  add_executable(corvana_serve_downloads_bench bench/serve_downloads_bench.cpp)
  foreach(_bench corvana_serve_bench corvana_serve_downloads_bench)
    target_include_directories(${_bench} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
    target_compile_definitions(${_bench} PRIVATE CORVANA_REPORT_CLI_PATH="$<TARGET_FILE:corvana-report>")
    add_dependencies(${_bench} corvana-report)
    set_target_properties(${_bench} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
    target_compile_options(${_bench} PRIVATE -Wall -Wextra)
  endforeach()
endif()
