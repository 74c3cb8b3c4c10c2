# The page's copies of the screen models' message formats (TypeScript types and
# the empty screens' JSON) come from the C++ declarations: corvana_gen_messages
# writes them at build time into the build folder, and the ctest test
# `page_messages_current` fails when the copies checked in under page/ differ.
# After changing a message: build/native/corvana_gen_messages page
if(CORVANA_FUZZ)
  return()
endif()
add_executable(corvana_gen_messages tools/gen_messages.cpp)
target_link_libraries(corvana_gen_messages PRIVATE corvana_core)
set(CORVANA_GENERATED_PAGE ${CMAKE_BINARY_DIR}/generated/page)
add_custom_command(TARGET corvana_gen_messages POST_BUILD
  COMMAND corvana_gen_messages ${CORVANA_GENERATED_PAGE}
  COMMENT "Writing the page's message types into ${CORVANA_GENERATED_PAGE}"
  VERBATIM)

if(CORVANA_TESTS)
  add_test(NAME page_messages_current
           COMMAND ${CMAKE_COMMAND}
             -DGENERATED=${CORVANA_GENERATED_PAGE} -DCHECKED_IN=${CMAKE_CURRENT_SOURCE_DIR}/page
             -P ${CMAKE_CURRENT_SOURCE_DIR}/tools/compare_messages.cmake)
endif()
