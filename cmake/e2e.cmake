# Browser checks (Debian's chromium, driven headless):
# - e2e_document_roundtrip opens the written documents;
# - e2e_workbench_<name> (e2e/workbench_<name>.test.mjs) drive the workbench
#   page that `corvana-report serve` serves, one browser per file;
# - e2e_opinions_<name> (e2e/opinions_<name>.test.mjs) drive its open-feedback
#   screen against the rewrite service's stand-in, through serve and directly;
# - e2e_update_panel drives the update panel in a plain browser and with a
#   scripted stand-in for the desktop host's mark.
# All carry the label `browser` (ctest -L browser). Each starts its own
# Chromium and server on a free port, so two of them may run side by side.
if(CORVANA_TESTS AND NOT CORVANA_FUZZ AND NOT EMSCRIPTEN)
  find_program(NODE_EXECUTABLE node)
  add_test(NAME e2e_document_roundtrip
           COMMAND ${NODE_EXECUTABLE} --test-reporter=spec ${CMAKE_CURRENT_SOURCE_DIR}/e2e/document_roundtrip.mjs
                   $<TARGET_FILE:corvana-report> ${CMAKE_CURRENT_SOURCE_DIR})
  set_tests_properties(e2e_document_roundtrip PROPERTIES TIMEOUT 300 LABELS browser)

  foreach(name startup daily weekly copy_save layout stale)
    add_test(NAME e2e_workbench_${name}
             COMMAND ${NODE_EXECUTABLE} --test-reporter=spec
                     ${CMAKE_CURRENT_SOURCE_DIR}/e2e/workbench_${name}.test.mjs $<TARGET_FILE:corvana-report>)
    set_tests_properties(e2e_workbench_${name} PROPERTIES TIMEOUT 300 LABELS browser)
  endforeach()

  foreach(name run review layout)
    add_test(NAME e2e_opinions_${name}
             COMMAND ${NODE_EXECUTABLE} --test-reporter=spec
                     ${CMAKE_CURRENT_SOURCE_DIR}/e2e/opinions_${name}.test.mjs $<TARGET_FILE:corvana-report>)
    set_tests_properties(e2e_opinions_${name} PROPERTIES TIMEOUT 300 LABELS browser)
  endforeach()

  add_test(NAME e2e_update_panel
           COMMAND ${NODE_EXECUTABLE} --test-reporter=spec
                   ${CMAKE_CURRENT_SOURCE_DIR}/e2e/update_panel.test.mjs $<TARGET_FILE:corvana-report>)
  set_tests_properties(e2e_update_panel PROPERTIES TIMEOUT 300 LABELS browser)
endif()
