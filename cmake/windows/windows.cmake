# The Windows build: preset windows, cross-built here with mingw-w64
# (cmake/toolchains/mingw-w64-x86_64.cmake) into build/windows, and tested
# under wine (cmake/windows/wine_tests.cmake).
# - the C++ runtime and winpthread are linked into each program; libgcrypt and
#   libgpg-error (LGPL) ship as DLLs beside it, copied into the build folder;
# - zlib is linked in (wine has a zlib1.dll of its own, a clean Windows none);
# - corvana_update_windows: the update facility on WinHTTP, libgcrypt and zlib;
# - corvana_resources_windows: the page table's reading (zlib: no brotli for Windows here);
# - cmake/windows_desktop.cmake, when it is there, adds corvana-desktop.exe.
set(_mingw_root /usr/x86_64-w64-mingw32)
# Static archives are preferred to import libraries (.dll.a) wherever both
# are there: the shipped DLLs are named by their import library below.
set(CMAKE_FIND_LIBRARY_SUFFIXES .a)
add_link_options(-static)
add_compile_definitions(UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0A00)

# nlohmann-json is header-only: only its own folder goes on the include path,
# through a link in the build tree (/usr/include as a whole is Linux's).
find_path(CORVANA_NLOHMANN_JSON_INCLUDE nlohmann/json.hpp PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH REQUIRED)
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/system_headers)
file(CREATE_LINK ${CORVANA_NLOHMANN_JSON_INCLUDE}/nlohmann ${CMAKE_BINARY_DIR}/system_headers/nlohmann SYMBOLIC)
add_library(corvana_json_headers INTERFACE)
target_include_directories(corvana_json_headers SYSTEM INTERFACE ${CMAKE_BINARY_DIR}/system_headers)

# The DLLs that ship beside the program, found with their import libraries.
find_library(CORVANA_GCRYPT_IMPORT NAMES libgcrypt.dll.a REQUIRED)
find_library(CORVANA_GPG_ERROR_IMPORT NAMES libgpg-error.dll.a REQUIRED)
find_file(CORVANA_GCRYPT_DLL libgcrypt-20.dll PATHS ${_mingw_root}/bin REQUIRED)
find_file(CORVANA_GPG_ERROR_DLL libgpg-error-0.dll PATHS ${_mingw_root}/bin REQUIRED)
set(CORVANA_WINDOWS_SHIPPED_DLLS ${CORVANA_GCRYPT_DLL} ${CORVANA_GPG_ERROR_DLL})
add_library(corvana_gcrypt INTERFACE)
target_link_libraries(corvana_gcrypt INTERFACE ${CORVANA_GCRYPT_IMPORT} ${CORVANA_GPG_ERROR_IMPORT})
foreach(_dll ${CORVANA_WINDOWS_SHIPPED_DLLS})
  get_filename_component(_name ${_dll} NAME)
  configure_file(${_dll} ${CMAKE_BINARY_DIR}/${_name} COPYONLY)
endforeach()
find_library(CORVANA_ZLIB NAMES libz.a REQUIRED)

# ---- the update facility ----------------------------------------------------
set(CORVANA_UPDATE_MAX_DOWNLOAD_BYTES 536870912 CACHE STRING
    "The largest desktop release that an update downloads, in bytes (512 MiB)")
set(_update_portable update/semantic_version.cpp update/update_manifest.cpp update/release_comment.cpp
                     update/minisign_signature.cpp)
file(GLOB _update_windows CONFIGURE_DEPENDS update/windows/*.cpp)
list(FILTER _update_windows EXCLUDE REGEX "_test(_main)?\\.cpp$")
add_library(corvana_update_windows STATIC ${_update_portable} ${_update_windows})
target_include_directories(corvana_update_windows PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(corvana_update_windows PUBLIC corvana_json_headers winhttp corvana_gcrypt ${CORVANA_ZLIB})
target_compile_options(corvana_update_windows PRIVATE -Wall -Wextra)
target_compile_definitions(corvana_update_windows PRIVATE
  CORVANA_UPDATE_MAX_DOWNLOAD_BYTES=${CORVANA_UPDATE_MAX_DOWNLOAD_BYTES}ULL)
# The name the desktop rules link on both systems.
add_library(corvana_update ALIAS corvana_update_windows)

include(${CMAKE_CURRENT_LIST_DIR}/wine_tests.cmake OPTIONAL)
include(${CMAKE_CURRENT_SOURCE_DIR}/cmake/windows_desktop.cmake OPTIONAL)
