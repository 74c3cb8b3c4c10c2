# The page compiled into the programs that serve it.
# - corvana_embed_resources (tools/embed_resources.cpp) turns a folder into the
#   resource table of host/resources/page_resources.h, each file brotli-compressed;
# - corvana-report gets the page build (CORVANA_PAGE_DIR, build/page by
#   default; an empty table when it was not built, which `serve` reports);
# - the host tests get the fixture page testdata/page, and so does
#   corvana-report-fixture-page, which they start as a process.
# Each target here is built only for a program that needs it (the fuzz build needs none).
add_executable(corvana_embed_resources EXCLUDE_FROM_ALL tools/embed_resources.cpp host/resources/media_type.cpp)
target_include_directories(corvana_embed_resources PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
pkg_check_modules(BROTLIENC REQUIRED IMPORTED_TARGET libbrotlienc)
find_package(ZLIB REQUIRED)  # --zlib: the Windows build's table (cmake/windows/windows.cmake)
target_link_libraries(corvana_embed_resources PRIVATE PkgConfig::BROTLIENC ZLIB::ZLIB)

# corvana_page_table(<target> <folder>): a static library <target> holding
# pageResources() with the files of <folder>. The table is generated again
# when a file changes, appears or disappears (the list is checked at build).
function(corvana_page_table target folder)
  file(GLOB_RECURSE _files CONFIGURE_DEPENDS LIST_DIRECTORIES false "${folder}/*")
  set(_dir ${CMAKE_BINARY_DIR}/generated/${target})
  string(REPLACE ";" "\n" _list "${_files}")
  file(CONFIGURE OUTPUT ${_dir}/files.txt CONTENT "${_list}\n")
  add_custom_command(OUTPUT ${_dir}/page_resources.cpp
    COMMAND corvana_embed_resources "${folder}" ${_dir}/page_resources.cpp
    DEPENDS corvana_embed_resources ${_dir}/files.txt ${_files}
    COMMENT "Compressing ${folder} into ${target}"
    VERBATIM)
  # The table is data only: reading it (host/resources/resources.h) is the server's job.
  add_library(${target} STATIC EXCLUDE_FROM_ALL ${_dir}/page_resources.cpp)
  target_include_directories(${target} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
endfunction()

if(NOT CORVANA_PAGE_DIR)
  set(CORVANA_PAGE_DIR ${CMAKE_CURRENT_SOURCE_DIR}/build/page)
endif()
corvana_page_table(corvana_page "${CORVANA_PAGE_DIR}")
target_link_libraries(corvana-report PRIVATE corvana_page)

if(CORVANA_TESTS)
  corvana_page_table(corvana_fixture_page ${CMAKE_CURRENT_SOURCE_DIR}/testdata/page)
  add_executable(corvana-report-fixture-page host/cli/corvana_report.cpp)
  target_link_libraries(corvana-report-fixture-page PRIVATE corvana_cli corvana_fixture_page)
  target_link_libraries(host_tests PRIVATE corvana_fixture_page corvana_page_server)
  target_compile_definitions(host_tests PRIVATE ${CORVANA_MODULE_FILES}
    CORVANA_FIXTURE_PAGE_REPORT="$<TARGET_FILE:corvana-report-fixture-page>")
  add_dependencies(host_tests corvana-report-fixture-page)
endif()
