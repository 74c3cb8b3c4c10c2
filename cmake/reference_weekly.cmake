# Weekly figures of corvana-report against an independent JavaScript model,
# on random and handmade tables.
if(CORVANA_TESTS AND NOT CORVANA_FUZZ AND NOT EMSCRIPTEN)
  find_program(NODE_EXECUTABLE node)
  add_test(NAME reference_weekly
           COMMAND ${NODE_EXECUTABLE} --test-reporter=spec ${CMAKE_CURRENT_SOURCE_DIR}/e2e/reference_weekly.test.mjs
                   $<TARGET_FILE:corvana-report> ${CMAKE_CURRENT_SOURCE_DIR})
  set_tests_properties(reference_weekly PROPERTIES TIMEOUT 120)
endif()
