# The rewrite service's test stand-in (e2e/rewrite_contract_server.mjs), which
# the open-feedback tests put behind `serve` and the page: its own checks, and
# `corvana-report serve --rewrite-service` in front of it.
if(CORVANA_TESTS AND NOT CORVANA_FUZZ AND NOT EMSCRIPTEN)
  find_program(NODE_EXECUTABLE node)
  add_test(NAME rewrite_contract_server
           COMMAND ${NODE_EXECUTABLE} --test-reporter=spec
                   ${CMAKE_CURRENT_SOURCE_DIR}/e2e/rewrite_contract_server.test.mjs)
  set_tests_properties(rewrite_contract_server PROPERTIES TIMEOUT 120)
  add_test(NAME rewrite_proxy
           COMMAND ${NODE_EXECUTABLE} --test-reporter=spec
                   ${CMAKE_CURRENT_SOURCE_DIR}/e2e/rewrite_proxy.test.mjs $<TARGET_FILE:corvana-report>)
  set_tests_properties(rewrite_proxy PROPERTIES TIMEOUT 120)
endif()
