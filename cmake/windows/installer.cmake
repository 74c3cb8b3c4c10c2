# The Windows installer (installer/corvana.nsi, built by makensis):
# corvana_installer makes build/windows/corvana_<version>_x64-setup.exe from
# the program's folder, build/windows/program/ (corvana-desktop.exe and the
# DLLs it ships). corvana_installer_tool(<out> <version> <folder> [defines])
# is the one makensis call, which the tests use for their own installers.
find_program(MAKENSIS_EXECUTABLE makensis REQUIRED)
set(CORVANA_DESKTOP_PUBLISHER "Corvana" CACHE STRING
    "The publisher named in Add/Remove Programs and in the installer's details")

set(CORVANA_INSTALLER_SCRIPT ${CMAKE_CURRENT_SOURCE_DIR}/installer/corvana.nsi)
set(CORVANA_INSTALLER_COMMAND ${MAKENSIS_EXECUTABLE} -V2 -INPUTCHARSET UTF8 -DPUBLISHER=${CORVANA_DESKTOP_PUBLISHER})

if(TARGET corvana-desktop)
  set(_program ${CMAKE_BINARY_DIR}/program)
  set(_setup ${CMAKE_BINARY_DIR}/corvana_${CORVANA_DESKTOP_VERSION}_x64-setup.exe)
  add_custom_command(OUTPUT ${_setup}
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${_program}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${_program}
    COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:corvana-desktop> ${CORVANA_WINDOWS_SHIPPED_DLLS} ${_program}
    COMMAND ${CORVANA_INSTALLER_COMMAND} -DVERSION=${CORVANA_DESKTOP_VERSION} -DPROGRAM_DIR=${_program}
            -DOUTFILE=${_setup} ${CORVANA_INSTALLER_SCRIPT}
    DEPENDS corvana-desktop ${CORVANA_INSTALLER_SCRIPT} ${CORVANA_WINDOWS_SHIPPED_DLLS}
    COMMENT "Building the installer corvana_${CORVANA_DESKTOP_VERSION}_x64-setup.exe"
    VERBATIM)
  add_custom_target(corvana_installer ALL DEPENDS ${_setup})
endif()
