# The Windows build's tests, run under wine from ctest in build/windows (make
# test runs them after the native ones). One wine prefix in the build folder;
# its server and an X server for its windows are started once by
# wine_session_start and stopped by wine_session_stop, which every wine test
# needs (the fixture "wine").
# - update_windows_tests: the update facility's and the page table's Windows
#   parts (googletest, built here for Windows from Debian's sources);
if(NOT CORVANA_TESTS)
  return()
endif()
enable_testing()
find_program(WINE_EXECUTABLE wine REQUIRED)
find_program(MINISIGN_EXECUTABLE minisign REQUIRED)
find_program(NODE_EXECUTABLE node REQUIRED)
set(CORVANA_WINE_PREFIX ${CMAKE_BINARY_DIR}/wine_prefix)
# No mono or gecko is offered while the prefix is made.
# The session's display is written to CORVANA_WINE_DISPLAY_FILE: a test that
# shows a window reads it (e2e/wine_session.mjs).
set(CORVANA_WINE_ENVIRONMENT WINEPREFIX=${CORVANA_WINE_PREFIX} WINEDEBUG=-all WINEARCH=win64
                             WINEDLLOVERRIDES=mscoree=\;mshtml=
                             CORVANA_WINE_DISPLAY_FILE=${CMAKE_BINARY_DIR}/wine_session/display)

add_test(NAME wine_session_start COMMAND ${CMAKE_CURRENT_LIST_DIR}/wine_session.sh start)
add_test(NAME wine_session_stop COMMAND ${CMAKE_CURRENT_LIST_DIR}/wine_session.sh stop)
set_tests_properties(wine_session_start PROPERTIES FIXTURES_SETUP wine TIMEOUT 120
                     ENVIRONMENT "${CORVANA_WINE_ENVIRONMENT}")
set_tests_properties(wine_session_stop PROPERTIES FIXTURES_CLEANUP wine TIMEOUT 60
                     ENVIRONMENT "${CORVANA_WINE_ENVIRONMENT}")

set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

# Files signed by minisign here, checked by libgcrypt there.
set(_fixtures ${CMAKE_BINARY_DIR}/signature_fixtures)
add_custom_command(OUTPUT ${_fixtures}/small.bin.minisig
  COMMAND ${CMAKE_CURRENT_LIST_DIR}/signature_fixtures.sh ${MINISIGN_EXECUTABLE} ${_fixtures}
  DEPENDS ${CMAKE_CURRENT_LIST_DIR}/signature_fixtures.sh
  COMMENT "Signing the Windows signature tests' files"
  VERBATIM)
add_custom_target(corvana_signature_fixtures DEPENDS ${_fixtures}/small.bin.minisig)

file(GLOB _windows_tests CONFIGURE_DEPENDS update/windows/*_test.cpp host/resources/windows/*_test.cpp)
add_executable(update_windows_tests ${_windows_tests})
target_link_libraries(update_windows_tests PRIVATE corvana_update_windows corvana_resources corvana_fixture_page
                                                   GTest::gtest_main)
target_compile_definitions(update_windows_tests PRIVATE
  CORVANA_FIXTURE_PAGE_DIR="${CMAKE_CURRENT_SOURCE_DIR}/testdata/page")
add_dependencies(update_windows_tests corvana_signature_fixtures)
add_test(NAME update_windows_tests COMMAND ${WINE_EXECUTABLE} $<TARGET_FILE:update_windows_tests>
         WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
set_tests_properties(update_windows_tests PROPERTIES FIXTURES_REQUIRED wine TIMEOUT 120
                     ENVIRONMENT "${CORVANA_WINE_ENVIRONMENT}")

# - update_windows_e2e: the update facility without a window, and
#   recording_installer, an installer that records how it was started, driven
#   by e2e/windows_update.test.mjs against a loopback server;
foreach(_program update_windows_e2e recording_installer)
  string(REPLACE "update_windows_e2e" "update_e2e" _source ${_program})
  add_executable(${_program} update/windows/${_source}_main.cpp)
  target_link_libraries(${_program} PRIVATE corvana_update_windows)
endforeach()
add_test(NAME e2e_windows_update
         COMMAND ${NODE_EXECUTABLE} --test-reporter=spec ${CMAKE_CURRENT_SOURCE_DIR}/e2e/windows_update.test.mjs
                 $<TARGET_FILE:update_windows_e2e> $<TARGET_FILE:recording_installer>)
set_tests_properties(e2e_windows_update PROPERTIES FIXTURES_REQUIRED wine TIMEOUT 300
                     ENVIRONMENT "${CORVANA_WINE_ENVIRONMENT}")

# - windows_imports: what the programs and the shipped DLLs import (no wine).
set(_checked $<TARGET_FILE:update_windows_e2e> ${CORVANA_WINDOWS_SHIPPED_DLLS})
if(TARGET corvana-desktop)
  list(APPEND _checked $<TARGET_FILE:corvana-desktop>)
endif()
find_program(CORVANA_OBJDUMP x86_64-w64-mingw32-objdump REQUIRED)
add_test(NAME windows_imports COMMAND ${CMAKE_CURRENT_LIST_DIR}/check_imports.sh ${CORVANA_OBJDUMP} ${_checked})

# - e2e_windows_installer: installer/corvana.nsi's installers of a stand-in
#   program (installer/stand_in_program_main.cpp) as 1.1.0 and 1.2.0, a 1.3.0
#   that stops once its files are copied, to be killed there, and a 1.4.0 too
#   large for a small disk: installed, updated in passive mode (on the
#   session's X server) after the running program ends, killed, stopped by a
#   full disk, and uninstalled.
add_executable(stand_in_program installer/stand_in_program_main.cpp)
set(_installers ${CMAKE_BINARY_DIR}/installer_tests)
set(_setups "")
foreach(_case "1.1.0" "1.2.0" "1.3.0:TEST_STOP_AT_COPIED" "1.4.0")
  string(REGEX REPLACE ":.*" "" _version "${_case}")
  set(_defines "")
  if(_case MATCHES ":(.*)")
    set(_defines "-D${CMAKE_MATCH_1}")
  endif()
  set(_folder ${_installers}/program-${_version})
  set(_setup ${_installers}/corvana_${_version}_x64-setup.exe)
  # 1.4.0 carries 6 MB that do not compress, for a disk too small to take it.
  set(_payload "")
  if(_version STREQUAL "1.4.0")
    set(_payload COMMAND head -c 6000000 /dev/urandom > ${_folder}/payload.bin)
  endif()
  add_custom_command(OUTPUT ${_setup}
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${_folder}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${_folder}
    COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:stand_in_program> ${_folder}/corvana-desktop.exe
    COMMAND ${CMAKE_COMMAND} -E echo_append ${_version} > ${_folder}/version.txt
    ${_payload}
    COMMAND ${CORVANA_INSTALLER_COMMAND} -DVERSION=${_version} -DPROGRAM_DIR=${_folder} -DOUTFILE=${_setup}
            ${_defines} ${CORVANA_INSTALLER_SCRIPT}
    DEPENDS stand_in_program ${CORVANA_INSTALLER_SCRIPT}
    COMMENT "Building the test installer of ${_version}"
    VERBATIM)
  list(APPEND _setups ${_setup})
endforeach()
add_custom_target(corvana_test_installers ALL DEPENDS ${_setups})
find_program(XVFB_EXECUTABLE Xvfb REQUIRED)
add_test(NAME e2e_windows_installer
         COMMAND ${NODE_EXECUTABLE} --test-reporter=spec ${CMAKE_CURRENT_SOURCE_DIR}/e2e/windows_installer.test.mjs
                 ${_installers})
set_tests_properties(e2e_windows_installer PROPERTIES FIXTURES_REQUIRED wine TIMEOUT 300
                     ENVIRONMENT "${CORVANA_WINE_ENVIRONMENT}")

# - e2e_windows_release: tools/release publishing a Windows installer (code-
#   signed with a certificate the test makes) and the update installing it.
add_test(NAME e2e_windows_release
         COMMAND ${NODE_EXECUTABLE} --test-reporter=spec ${CMAKE_CURRENT_SOURCE_DIR}/e2e/windows_release.test.mjs
                 $<TARGET_FILE:update_windows_e2e> ${_installers})
set_tests_properties(e2e_windows_release PROPERTIES FIXTURES_REQUIRED wine TIMEOUT 300
                     ENVIRONMENT "${CORVANA_WINE_ENVIRONMENT}")
# The installer tests install into the prefix's one install folder: one at a time.
set_tests_properties(e2e_windows_installer e2e_windows_release PROPERTIES RESOURCE_LOCK wine_install_folder)
