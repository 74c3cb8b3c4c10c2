# The desktop program's settings, fixed at build time and checked here, for
# the Linux build (cmake/desktop.cmake) and the Windows one
# (cmake/windows_desktop.cmake) alike: generated/desktop_config.h, read by
# host/desktop/desktop_settings.cpp.
include_guard(GLOBAL)
if(EMSCRIPTEN OR CORVANA_FUZZ)
  return()
endif()
# What the host decides without a window toolkit, the same sources on every
# platform: settings, policy, the window's neutral core, the bridge, the
# download names, the update facility's use and the program's start.
set(CORVANA_DESKTOP_RULES_SOURCES host/desktop/desktop_settings.cpp host/desktop/desktop_policy.cpp
    host/desktop/window.cpp host/desktop/desktop_bridge.cpp host/desktop/desktop_downloads.cpp
    host/desktop/desktop_updates.cpp host/desktop/program_start.cpp)
set(CORVANA_DESKTOP_VERSION "1.1.0" CACHE STRING "The desktop program's version")
set(CORVANA_DESKTOP_PRODUCT_NAME "QRTK岚枢桌面版" CACHE STRING "The installed desktop program's name")
set(CORVANA_DESKTOP_PACKAGE_NAME "corvana-desktop" CACHE STRING "The desktop program's package name")
set(CORVANA_DESKTOP_APPLICATION_ID "invalid.corvana.Desktop" CACHE STRING
    "The desktop program's reverse-domain application identifier")
set(CORVANA_SERVER_BASE_URL "https://corvana.invalid" CACHE STRING
    "Scheme and host of the call centre's web server (no path, no trailing slash)")
# A development key: its secret half is not kept anywhere, so no update can be
# signed for a build that keeps it. A deployment sets its own.
set(CORVANA_UPDATE_PUBLIC_KEY
    "dW50cnVzdGVkIGNvbW1lbnQ6IG1pbmlzaWduIHB1YmxpYyBrZXkgREVCNjdGMTUwMTc1Q0JERgpSV1RmeTNVQkZYKzIzdUpYTUpJVW1GbmZPYVJNZVRIdEMyYXhKcFVVVU5PZmdTTUtlWURhRTFqcgo="
    CACHE STRING "The minisign public key that signs updates, as base64 of its .pub file (152 characters)")

if(NOT CORVANA_SERVER_BASE_URL MATCHES "^https?://[A-Za-z0-9.-]+(:[0-9]+)?$")
  message(FATAL_ERROR "CORVANA_SERVER_BASE_URL must be a scheme and a host with no path and no trailing slash, "
                      "such as https://callcentre.example.com (got \"${CORVANA_SERVER_BASE_URL}\")")
endif()
string(LENGTH "${CORVANA_UPDATE_PUBLIC_KEY}" _key_length)
if(NOT _key_length EQUAL 152 OR NOT CORVANA_UPDATE_PUBLIC_KEY MATCHES "^[A-Za-z0-9+/]+=*$")
  message(FATAL_ERROR "CORVANA_UPDATE_PUBLIC_KEY must be the base64 of a minisign .pub file, 152 characters "
                      "(base64 -w0 key.pub)")
endif()

foreach(_setting DESKTOP_VERSION DESKTOP_PRODUCT_NAME DESKTOP_PACKAGE_NAME DESKTOP_APPLICATION_ID
                 SERVER_BASE_URL UPDATE_PUBLIC_KEY)
  string(REPLACE "\\" "\\\\" _value "${CORVANA_${_setting}}")
  string(REPLACE "\"" "\\\"" _value "${_value}")
  set(CORVANA_${_setting}_LITERAL "\"${_value}\"")
endforeach()
configure_file(cmake/desktop_config.h.in ${CMAKE_BINARY_DIR}/generated/desktop_config.h @ONLY)
