# The Windows installer (installer/corvana.nsi, built by makensis):
# corvana_installer makes build/windows/corvana_<version>_x64-setup.exe from
# the program's folder, build/windows/program/ (corvana-desktop.exe and the
# DLLs it ships). CORVANA_INSTALLER_COMMAND is the one makensis call, which
# the tests use for their own installers too.
find_program(MAKENSIS_EXECUTABLE makensis REQUIRED)
set(CORVANA_DESKTOP_PUBLISHER "Corvana" CACHE STRING
    "The publisher named in Add/Remove Programs and in the installer's details")

# Code signing for Windows (tools/release --code-signing-cert/--code-signing-key):
# with both, the program is signed before it is packed and the installer after.
set(CORVANA_CODE_SIGNING_CERT "" CACHE FILEPATH "PEM certificate that signs the Windows program and installer")
set(CORVANA_CODE_SIGNING_KEY "" CACHE FILEPATH "Its PEM private key")
set(CORVANA_CODE_SIGNING_TIMESTAMP "" CACHE STRING "A time-stamping server for the code signature (optional)")

set(CORVANA_INSTALLER_SCRIPT ${CMAKE_CURRENT_SOURCE_DIR}/installer/corvana.nsi)
set(CORVANA_INSTALLER_COMMAND ${MAKENSIS_EXECUTABLE} -V2 -INPUTCHARSET UTF8 -DPUBLISHER=${CORVANA_DESKTOP_PUBLISHER})

if(TARGET corvana-desktop)
  set(_program ${CMAKE_BINARY_DIR}/program)
  set(_setup ${CMAKE_BINARY_DIR}/corvana_${CORVANA_DESKTOP_VERSION}_x64-setup.exe)
  set(_sign_program "")
  set(_sign_setup "")
  if(CORVANA_CODE_SIGNING_CERT AND CORVANA_CODE_SIGNING_KEY)
    find_program(OSSLSIGNCODE_EXECUTABLE osslsigncode REQUIRED)
    set(_sign ${OSSLSIGNCODE_EXECUTABLE} sign -certs ${CORVANA_CODE_SIGNING_CERT} -key ${CORVANA_CODE_SIGNING_KEY}
              -n "岚枢 Corvana" -h sha256)
    if(CORVANA_CODE_SIGNING_TIMESTAMP)
      list(APPEND _sign -ts ${CORVANA_CODE_SIGNING_TIMESTAMP})
    endif()
    set(_sign_program COMMAND ${_sign} -in $<TARGET_FILE:corvana-desktop> -out ${_program}/corvana-desktop.exe)
    set(_sign_setup COMMAND ${_sign} -in ${_setup}.unsigned -out ${_setup}
                    COMMAND ${CMAKE_COMMAND} -E rm ${_setup}.unsigned)
    set(_unsigned_setup ${_setup}.unsigned)
  else()
    set(_unsigned_setup ${_setup})
  endif()
  add_custom_command(OUTPUT ${_setup}
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${_program} ${_setup}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${_program}
    COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:corvana-desktop> ${CORVANA_WINDOWS_SHIPPED_DLLS} ${_program}
    ${_sign_program}
    COMMAND ${CORVANA_INSTALLER_COMMAND} -DVERSION=${CORVANA_DESKTOP_VERSION} -DPROGRAM_DIR=${_program}
            -DOUTFILE=${_unsigned_setup} ${CORVANA_INSTALLER_SCRIPT}
    ${_sign_setup}
    DEPENDS corvana-desktop ${CORVANA_INSTALLER_SCRIPT} ${CORVANA_WINDOWS_SHIPPED_DLLS}
    COMMENT "Building the installer corvana_${CORVANA_DESKTOP_VERSION}_x64-setup.exe"
    VERBATIM)
  add_custom_target(corvana_installer ALL DEPENDS ${_setup})
endif()
