# Differential test of the daily figures: corvana-report daily --json on
# generated inputs against an independent JavaScript model of the rules.
if(CORVANA_TESTS AND NOT CORVANA_FUZZ AND NOT EMSCRIPTEN)
  find_program(NODE_EXECUTABLE node)
  add_test(NAME reference_daily
           COMMAND ${NODE_EXECUTABLE} --test-reporter=spec ${CMAKE_CURRENT_SOURCE_DIR}/e2e/reference_daily.test.mjs
                   $<TARGET_FILE:corvana-report> ${CMAKE_CURRENT_SOURCE_DIR})
  set_tests_properties(reference_daily PROPERTIES TIMEOUT 120)
endif()
