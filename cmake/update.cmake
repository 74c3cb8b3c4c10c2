# The update facility's native parts (update/): semantic versions, the update
# manifest, minisign signature checks, the archive of a release, the check and
# the download over HTTP (libcurl), the install layout, the restart into a new
# version and the service that joins them. Native only: the desktop host uses
# them; the WebAssembly module never does.
# - corvana_update: update/*.cpp and update/posix/*.cpp but the tests;
# - update_tests: update/*_test.cpp, run by ctest.
if(EMSCRIPTEN OR CORVANA_FUZZ)
  return()
endif()

pkg_check_modules(SODIUM REQUIRED IMPORTED_TARGET libsodium)
pkg_check_modules(LIBARCHIVE REQUIRED IMPORTED_TARGET libarchive)

# The largest release the program downloads: a larger one is refused as soon
# as the server's Content-Length or the bytes received pass it.
set(CORVANA_UPDATE_MAX_DOWNLOAD_BYTES 536870912 CACHE STRING
    "The largest desktop release that an update downloads, in bytes (512 MiB)")
string(LENGTH "${CORVANA_UPDATE_MAX_DOWNLOAD_BYTES}" _largest_download_digits)
if(NOT CORVANA_UPDATE_MAX_DOWNLOAD_BYTES MATCHES "^[1-9][0-9]*$" OR _largest_download_digits GREATER 15)
  message(FATAL_ERROR "CORVANA_UPDATE_MAX_DOWNLOAD_BYTES must be a whole number of bytes, at most 15 digits "
                      "(got \"${CORVANA_UPDATE_MAX_DOWNLOAD_BYTES}\")")
endif()

# What a release may unpack to: its files' sizes added up and its entries
# (files, folders, links). A signed archive over either is refused before a
# byte of it is written, so that a hostile build cannot fill a user's disk.
set(CORVANA_UPDATE_MAX_UNPACKED_BYTES 1073741824 CACHE STRING
    "The most that a desktop release unpacks to, in bytes (1 GiB)")
set(CORVANA_UPDATE_MAX_UNPACKED_ENTRIES 10000 CACHE STRING
    "The most entries (files, folders, links) a desktop release unpacks")
foreach(_setting CORVANA_UPDATE_MAX_UNPACKED_BYTES CORVANA_UPDATE_MAX_UNPACKED_ENTRIES)
  string(LENGTH "${${_setting}}" _setting_digits)
  if(NOT ${_setting} MATCHES "^[1-9][0-9]*$" OR _setting_digits GREATER 15)
    message(FATAL_ERROR "${_setting} must be a whole number above 0, at most 15 digits (got \"${${_setting}}\")")
  endif()
endforeach()

# The neutral parts in update/, Linux's backends in update/posix/ (the
# Windows build takes update/windows/'s instead: cmake/windows/windows.cmake).
file(GLOB _update_sources CONFIGURE_DEPENDS update/*.cpp update/posix/*.cpp)
list(FILTER _update_sources EXCLUDE REGEX "_test\\.cpp$")
add_library(corvana_update STATIC ${_update_sources})
target_include_directories(corvana_update PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(corvana_update PRIVATE PkgConfig::SODIUM PkgConfig::LIBARCHIVE PkgConfig::CURL
                                             nlohmann_json::nlohmann_json)
target_compile_options(corvana_update PRIVATE -Wall -Wextra)
target_compile_definitions(corvana_update PRIVATE
  CORVANA_UPDATE_MAX_DOWNLOAD_BYTES=${CORVANA_UPDATE_MAX_DOWNLOAD_BYTES}ULL
  CORVANA_UPDATE_MAX_UNPACKED_BYTES=${CORVANA_UPDATE_MAX_UNPACKED_BYTES}ULL
  CORVANA_UPDATE_MAX_UNPACKED_ENTRIES=${CORVANA_UPDATE_MAX_UNPACKED_ENTRIES}ULL)

if(CORVANA_TESTS)
  # The signature tests sign with Debian's minisign.
  find_program(MINISIGN_EXECUTABLE minisign REQUIRED)
  file(GLOB _update_tests CONFIGURE_DEPENDS update/*_test.cpp)
  add_executable(update_tests ${_update_tests})
  target_link_libraries(update_tests PRIVATE corvana_update PkgConfig::SODIUM PkgConfig::LIBARCHIVE
                                             nlohmann_json::nlohmann_json GTest::gtest_main)
  target_compile_options(update_tests PRIVATE -Wall -Wextra)
  target_compile_definitions(update_tests PRIVATE
    CORVANA_SOURCE_DIR="${CMAKE_CURRENT_SOURCE_DIR}"
    CORVANA_BINARY_DIR="${CMAKE_BINARY_DIR}"
    CORVANA_MINISIGN="${MINISIGN_EXECUTABLE}")
  gtest_discover_tests(update_tests
    WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}
    DISCOVERY_MODE PRE_TEST)
endif()
