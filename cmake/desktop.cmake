# The desktop host corvana-desktop: one window showing the compiled-in page.
# - corvana_desktop_rules: what the host decides without a window toolkit
#   (settings, policy, the scheme's answers, navigations, the bridge, the
#   download names), tested natively in host_tests;
# - corvana-desktop: those rules behind the window of one platform
#   (host/desktop/gtk/: GTK 3 and WebKitGTK 4.1; the Windows program is
#   cmake/windows_desktop.cmake's).
if(EMSCRIPTEN OR CORVANA_FUZZ)
  return()
endif()

include(cmake/desktop_settings.cmake)

# corvana_desktop_test_rules: the same rules for the test build of the
# program (below), whose settings also take overrides from the environment.
set(_desktop_rules_targets corvana_desktop_rules)
if(CORVANA_TESTS)
  list(APPEND _desktop_rules_targets corvana_desktop_test_rules)
endif()
foreach(_rules ${_desktop_rules_targets})
  add_library(${_rules} STATIC ${CORVANA_DESKTOP_RULES_SOURCES})
  target_include_directories(${_rules} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR} PRIVATE ${CMAKE_BINARY_DIR}/generated)
  target_link_libraries(${_rules} PUBLIC corvana_resources corvana_update PRIVATE corvana_core)
  target_compile_options(${_rules} PRIVATE -Wall -Wextra)
endforeach()
if(CORVANA_TESTS)
  target_compile_definitions(corvana_desktop_test_rules PUBLIC CORVANA_DESKTOP_TEST_SETTINGS)
endif()

if(CORVANA_TESTS)
  target_link_libraries(host_tests PRIVATE corvana_desktop_rules)
  # tools/release on a small program folder, signed under a key pair that
  # minisign makes for the test.
  find_program(NODE_EXECUTABLE node)
  add_test(NAME release_tool
           COMMAND ${NODE_EXECUTABLE} --test-reporter=spec ${CMAKE_CURRENT_SOURCE_DIR}/e2e/release_tool.test.mjs)
  set_tests_properties(release_tool PROPERTIES TIMEOUT 120)
  # The host's mark of either window in Chromium, against a stand-in for the
  # window's transport.
  add_executable(print_host_mark host/desktop/print_host_mark.cpp)
  target_link_libraries(print_host_mark PRIVATE corvana_desktop_rules corvana_core)
  add_test(NAME e2e_host_mark_transport
           COMMAND ${NODE_EXECUTABLE} --test-reporter=spec ${CMAKE_CURRENT_SOURCE_DIR}/e2e/host_mark_transport.test.mjs
                   $<TARGET_FILE:print_host_mark>)
  set_tests_properties(e2e_host_mark_transport PROPERTIES TIMEOUT 120 LABELS browser)
endif()

# The window on GTK 3 and WebKitGTK 4.1. Without them (a machine set up
# before they joined the Makefile's packages) the program is left out.
pkg_check_modules(WEBKITGTK IMPORTED_TARGET gtk+-3.0 webkit2gtk-4.1)
if(NOT WEBKITGTK_FOUND)
  message(WARNING "GTK 3 or WebKitGTK 4.1 is missing (apt-get install libgtk-3-dev libwebkit2gtk-4.1-dev): "
                  "corvana-desktop is not built")
  return()
endif()
# The program is one folder's files: the executable, with the page compiled in.
add_executable(corvana-desktop host/desktop/gtk/desktop_main.cpp host/desktop/gtk/window_gtk.cpp)
target_link_libraries(corvana-desktop PRIVATE corvana_desktop_rules corvana_page PkgConfig::WEBKITGTK Threads::Threads)
target_compile_options(corvana-desktop PRIVATE -Wall -Wextra)

# The window's tests under an X server that each starts for itself (Xvfb):
# e2e_desktop_window measures the window from outside (xdotool, xwininfo, xwd),
# e2e_desktop_webdriver drives the page inside it through WebKitWebDriver.
if(CORVANA_TESTS)
  find_program(NODE_EXECUTABLE node)
  foreach(name window webdriver)
    add_test(NAME e2e_desktop_${name}
             COMMAND ${NODE_EXECUTABLE} --test-reporter=spec
                     ${CMAKE_CURRENT_SOURCE_DIR}/e2e/desktop_${name}.test.mjs $<TARGET_FILE:corvana-desktop>)
    set_tests_properties(e2e_desktop_${name} PROPERTIES TIMEOUT 300 LABELS browser)
  endforeach()
endif()

# corvana-desktop-test: the program built from the same sources and libraries
# with the test rules, so its server base URL, update public key and version
# can be set through CORVANA_TEST_SERVER_BASE_URL, CORVANA_TEST_UPDATE_PUBLIC_KEY
# and CORVANA_TEST_VERSION (host/desktop/desktop_settings.cpp), and which stops itself
# at an install step named by CORVANA_TEST_STOP_AT (host/desktop/gtk/desktop_main.cpp). The
# update's end-to-end tests install copies of it; it is never installed or shipped.
if(CORVANA_TESTS)
  get_target_property(_desktop_sources corvana-desktop SOURCES)
  get_target_property(_desktop_libraries corvana-desktop LINK_LIBRARIES)
  list(TRANSFORM _desktop_libraries REPLACE "^corvana_desktop_rules$" corvana_desktop_test_rules)
  add_executable(corvana-desktop-test ${_desktop_sources})
  target_link_libraries(corvana-desktop-test PRIVATE ${_desktop_libraries})
  target_compile_options(corvana-desktop-test PRIVATE -Wall -Wextra)
  # e2e_desktop_update: copies of it installed in a temporary versions folder
  # update themselves from `corvana-report serve --desktop-dir`, where
  # tools/release publishes; under an X server of its own, like the others.
  add_test(NAME e2e_desktop_update
           COMMAND ${NODE_EXECUTABLE} --test-reporter=spec ${CMAKE_CURRENT_SOURCE_DIR}/e2e/desktop_update.test.mjs
                   $<TARGET_FILE:corvana-desktop-test> $<TARGET_FILE:corvana-report>)
  set_tests_properties(e2e_desktop_update PROPERTIES TIMEOUT 300 LABELS browser)
  # e2e_desktop_update_faults: the same, killed or stopped at every point of an
  # update, new versions that fail, full and failing disks, hostile archives,
  # and two copies of one install at once (about 6 minutes idle, more on a
  # busy machine).
  add_test(NAME e2e_desktop_update_faults
           COMMAND ${NODE_EXECUTABLE} --test-reporter=spec
                   ${CMAKE_CURRENT_SOURCE_DIR}/e2e/desktop_update_faults.test.mjs $<TARGET_FILE:corvana-desktop-test>)
  set_tests_properties(e2e_desktop_update_faults PROPERTIES TIMEOUT 1200 LABELS browser)
  # e2e_desktop_update_forged: manifests that announce a genuine archive as
  # what it is not (an older version as newer, another platform's as this one's).
  add_test(NAME e2e_desktop_update_forged
           COMMAND ${NODE_EXECUTABLE} --test-reporter=spec
                   ${CMAKE_CURRENT_SOURCE_DIR}/e2e/desktop_update_forged.test.mjs $<TARGET_FILE:corvana-desktop-test>)
  set_tests_properties(e2e_desktop_update_forged PROPERTIES TIMEOUT 300 LABELS browser)
endif()
