# corvana-desktop.exe: the window on the system's WebView2 runtime
# (host/desktop/win32/), with the same rules as the Linux window, built by
# the Windows build (cmake/windows/windows.cmake includes this file).
# - corvana_desktop_rules: the neutral rules and window core (host/desktop/*.cpp);
# - corvana-desktop: the program, with its manifest (per-monitor DPI
#   awareness, common controls 6), icon and version (host/desktop/win32/*.rc);
# - standin_webview2: a runtime that stands in for WebView2 in the tests
#   (host/desktop/win32/standin/), which drive the program under wine
#   (e2e/windows_window.test.mjs).
if(NOT WIN32)
  return()
endif()

include(${CMAKE_CURRENT_SOURCE_DIR}/cmake/desktop_settings.cmake)

add_library(corvana_desktop_rules STATIC ${CORVANA_DESKTOP_RULES_SOURCES} output/json_text.cpp)
target_include_directories(corvana_desktop_rules PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}
                                                 PRIVATE ${CMAKE_BINARY_DIR}/generated)
target_link_libraries(corvana_desktop_rules PUBLIC corvana_resources corvana_update corvana_json_headers)
target_compile_options(corvana_desktop_rules PRIVATE -Wall -Wextra)

# The program's version as Windows shows it: four numbers.
string(REGEX MATCH "^([0-9]+)\\.([0-9]+)\\.([0-9]+)" _version "${CORVANA_DESKTOP_VERSION}")
set(CORVANA_DESKTOP_VERSION_COMMAS "${CMAKE_MATCH_1},${CMAKE_MATCH_2},${CMAKE_MATCH_3},0")
configure_file(host/desktop/win32/corvana-desktop.rc.in ${CMAKE_BINARY_DIR}/generated/corvana-desktop.rc @ONLY)
configure_file(host/desktop/win32/corvana-desktop.manifest ${CMAKE_BINARY_DIR}/generated/corvana-desktop.manifest
               COPYONLY)
find_program(NODE_EXECUTABLE node REQUIRED)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/generated/corvana-desktop.ico
  COMMAND ${NODE_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/host/desktop/win32/program_icon.mjs
          ${CMAKE_BINARY_DIR}/generated/corvana-desktop.ico
  DEPENDS host/desktop/win32/program_icon.mjs
  COMMENT "Drawing the program's icon"
  VERBATIM)
set_source_files_properties(${CMAKE_BINARY_DIR}/generated/corvana-desktop.rc PROPERTIES
  OBJECT_DEPENDS "${CMAKE_BINARY_DIR}/generated/corvana-desktop.ico;${CMAKE_BINARY_DIR}/generated/corvana-desktop.manifest")

set(_windows_window_sources host/desktop/win32/desktop_main.cpp host/desktop/win32/window_win32.cpp
                            host/desktop/win32/webview2_runtime.cpp ${CMAKE_BINARY_DIR}/generated/corvana-desktop.rc)
add_library(corvana_windows_window OBJECT ${_windows_window_sources})
target_link_libraries(corvana_windows_window PUBLIC corvana_desktop_rules ole32 shell32 shlwapi uuid)
target_compile_options(corvana_windows_window PRIVATE -Wall -Wextra)
add_executable(corvana-desktop WIN32 $<TARGET_OBJECTS:corvana_windows_window>)
target_link_libraries(corvana-desktop PRIVATE corvana_windows_window corvana_page)
# The configuration is built on the main thread, as deep as the Linux program's 8 MiB thread.
target_link_options(corvana-desktop PRIVATE -Wl,--stack,8388608)

if(NOT CORVANA_TESTS)
  return()
endif()

# The same program on the fixture page (testdata/page), whose files the
# stand-in runtime compares with what the program serves.
add_executable(corvana-desktop-fixture WIN32 $<TARGET_OBJECTS:corvana_windows_window>)
target_link_libraries(corvana-desktop-fixture PRIVATE corvana_windows_window corvana_fixture_page)
target_link_options(corvana-desktop-fixture PRIVATE -Wl,--stack,8388608)

# The stand-in runtime, in the folder layout of a fixed-version runtime:
# <folder>/EBWebView/x64/EmbeddedBrowserWebView.dll.
add_library(standin_webview2 SHARED host/desktop/win32/standin/standin_runtime.cpp)
target_include_directories(standin_webview2 PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(standin_webview2 PRIVATE corvana_json_headers ole32 shlwapi uuid)
target_compile_options(standin_webview2 PRIVATE -Wall -Wextra)
set_target_properties(standin_webview2 PROPERTIES PREFIX "" OUTPUT_NAME EmbeddedBrowserWebView
  RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/standin_runtime/EBWebView/x64)

# The tests need the wine session that cmake/windows/wine_tests.cmake sets up,
# included after this file: they are added once the whole build is read.
function(corvana_windows_window_tests)
  add_test(NAME e2e_windows_window
           COMMAND ${NODE_EXECUTABLE} --test-reporter=spec ${CMAKE_CURRENT_SOURCE_DIR}/e2e/windows_window.test.mjs
                   $<TARGET_FILE:corvana-desktop-fixture> ${CMAKE_BINARY_DIR}/standin_runtime
                   ${CMAKE_CURRENT_SOURCE_DIR}/testdata/page)
  set_tests_properties(e2e_windows_window PROPERTIES FIXTURES_REQUIRED wine TIMEOUT 300
                       ENVIRONMENT "${CORVANA_WINE_ENVIRONMENT}")
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL corvana_windows_window_tests)
