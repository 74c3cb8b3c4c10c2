# The gb18030 index tables must be what tools/gen_gb18030_tables.mjs writes
# from Node's decoder. (The decoder itself is compared with Node's decoder by
# intake_tests, Gb18030Reference.)
if(CORVANA_TESTS AND NOT CORVANA_FUZZ AND NOT EMSCRIPTEN)
  add_test(NAME gb18030_tables_current
           COMMAND node ${CMAKE_CURRENT_SOURCE_DIR}/tools/gen_gb18030_tables.mjs --check
           WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR})
endif()
