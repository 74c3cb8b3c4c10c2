# Unit tests of the page's plain TypeScript (vitest, from the npm packages
# that `make deps` installs), run in the source folder.
if(CORVANA_TESTS AND NOT CORVANA_FUZZ AND NOT EMSCRIPTEN)
  find_program(NODE_EXECUTABLE node)
  add_test(NAME page_units
           COMMAND ${NODE_EXECUTABLE} node_modules/vitest/vitest.mjs run
           WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR})
  set_tests_properties(page_units PROPERTIES ENVIRONMENT "NO_COLOR=1" TIMEOUT 300)
endif()
