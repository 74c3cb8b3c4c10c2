# The WebAssembly side, seen from the native build:
# - corvana_dump_table writes the expected tables of the CSV fixtures
#   (testdata/csv/expected), which intake_tests checks natively;
# - the ctest test `wasm_fixtures` loads the WebAssembly build in Node and
#   checks that it reads every fixture into the same tables;
# - the ctest test `workbench_wasm` loads the daily and weekly fixtures into a
#   WorkbenchSession of the WebAssembly build and passes them to
#   corvana-report, and checks that the alerts and documents are the same.
# - the ctest test `opinion_wasm` drives an OpinionSession of the WebAssembly
#   build as the page does (a file in a lent buffer, a run answered by hand,
#   edits, the download) and checks the updates and the saved file.
# - the ctest test `update_panel_wasm` drives an UpdatePanelSession of the
#   WebAssembly build as the page does, from the silent check to the restart.
# - the ctest test `wasm_utf8_check` holds the WebAssembly build's vectorised
#   UTF-8 check to the platform's strict UTF-8 decoder on generated inputs.
# The WebAssembly build itself lives in CORVANA_WASM_DIR (build/wasm by
# default). When it is missing the test is skipped, except under CI, where it
# fails.
add_executable(corvana_dump_table tools/dump_table.cpp)
target_link_libraries(corvana_dump_table PRIVATE corvana_core nlohmann_json::nlohmann_json)

if(CORVANA_TESTS)
  find_program(CORVANA_NODE node)
  if(NOT CORVANA_NODE)
    set(CORVANA_NODE node)  # the test then fails to start, which is reported
  endif()
  set(_wasm_dir "${CORVANA_WASM_DIR}")
  if(NOT _wasm_dir)
    set(_wasm_dir "${CMAKE_CURRENT_SOURCE_DIR}/build/wasm")
  endif()
  add_test(NAME wasm_fixtures
           COMMAND ${CORVANA_NODE} --test --test-reporter=tap wasm/wasm_fixtures.test.mjs
           WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR})
  set_tests_properties(wasm_fixtures PROPERTIES
    ENVIRONMENT "CORVANA_SOURCE_DIR=${CMAKE_CURRENT_SOURCE_DIR};CORVANA_WASM_DIR=${_wasm_dir}"
    SKIP_REGULAR_EXPRESSION "corvana_core.mjs is not built")
  # The WebAssembly build's vectorised UTF-8 check against the platform's decoder.
  add_test(NAME wasm_utf8_check
           COMMAND ${CORVANA_NODE} --test --test-reporter=tap intake/utf8_check_wasm.test.mjs
           WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR})
  set_tests_properties(wasm_utf8_check PROPERTIES
    ENVIRONMENT "CORVANA_SOURCE_DIR=${CMAKE_CURRENT_SOURCE_DIR};CORVANA_WASM_DIR=${_wasm_dir}"
    SKIP_REGULAR_EXPRESSION "corvana_core.mjs is not built")
  add_test(NAME workbench_wasm
           COMMAND ${CORVANA_NODE} --test --test-reporter=tap wasm/workbench_wasm.test.mjs
           WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR})
  set_tests_properties(workbench_wasm PROPERTIES
    ENVIRONMENT "CORVANA_SOURCE_DIR=${CMAKE_CURRENT_SOURCE_DIR};CORVANA_WASM_DIR=${_wasm_dir};CORVANA_REPORT_CLI=$<TARGET_FILE:corvana-report>"
    SKIP_REGULAR_EXPRESSION "corvana_core.mjs is not built"
    TIMEOUT 300)
  add_test(NAME opinion_wasm
           COMMAND ${CORVANA_NODE} --test --test-reporter=tap wasm/opinion_wasm.test.mjs
           WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR})
  set_tests_properties(opinion_wasm PROPERTIES
    ENVIRONMENT "CORVANA_SOURCE_DIR=${CMAKE_CURRENT_SOURCE_DIR};CORVANA_WASM_DIR=${_wasm_dir}"
    SKIP_REGULAR_EXPRESSION "corvana_core.mjs is not built")
  add_test(NAME update_panel_wasm
           COMMAND ${CORVANA_NODE} --test --test-reporter=tap wasm/update_panel_wasm.test.mjs
           WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR})
  set_tests_properties(update_panel_wasm PROPERTIES
    ENVIRONMENT "CORVANA_SOURCE_DIR=${CMAKE_CURRENT_SOURCE_DIR};CORVANA_WASM_DIR=${_wasm_dir}"
    SKIP_REGULAR_EXPRESSION "corvana_core.mjs is not built")
endif()
