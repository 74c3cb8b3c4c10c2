# Browser checks of the written documents (Debian's chromium, driven headless).
if(CORVANA_TESTS AND NOT CORVANA_FUZZ AND NOT EMSCRIPTEN)
  find_program(NODE_EXECUTABLE node)
  add_test(NAME e2e_document_roundtrip
           COMMAND ${NODE_EXECUTABLE} --test-reporter=spec ${CMAKE_CURRENT_SOURCE_DIR}/e2e/document_roundtrip.mjs
                   $<TARGET_FILE:corvana-report> ${CMAKE_CURRENT_SOURCE_DIR})
  set_tests_properties(e2e_document_roundtrip PROPERTIES TIMEOUT 300)
endif()
