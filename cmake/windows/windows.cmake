# The Windows build: preset windows, cross-built here with mingw-w64
# (cmake/toolchains/mingw-w64-x86_64.cmake) into build/windows, and tested
# under wine (cmake/windows/wine_tests.cmake).
# - the C++ runtime and winpthread are linked into each program; libgcrypt and
#   libgpg-error (LGPL) ship as DLLs beside it, copied into the build folder;
# - zlib is linked in (wine has a zlib1.dll of its own, a clean Windows none);
# - corvana_update_windows: the update facility on WinHTTP, libgcrypt and zlib;
# - corvana_resources_windows: the page table's reading (zlib: no brotli for Windows here);
# - cmake/windows_desktop.cmake, when it is there, adds corvana-desktop.exe,
#   and cmake/windows/installer.cmake its installer.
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
# What a release may unpack to (cmake/update.cmake says why; Windows unpacks
# only its installer, but the settings' types are shared).
set(CORVANA_UPDATE_MAX_UNPACKED_BYTES 1073741824 CACHE STRING "The most that a desktop release unpacks to, in bytes")
set(CORVANA_UPDATE_MAX_UNPACKED_ENTRIES 10000 CACHE STRING "The most entries a desktop release unpacks")
file(GLOB _update_portable CONFIGURE_DEPENDS update/*.cpp)
list(FILTER _update_portable EXCLUDE REGEX "_test\\.cpp$")
file(GLOB _update_windows CONFIGURE_DEPENDS update/windows/*.cpp)
list(FILTER _update_windows EXCLUDE REGEX "_(test|main)\\.cpp$")
add_library(corvana_update_windows STATIC ${_update_portable} ${_update_windows})
target_include_directories(corvana_update_windows PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(corvana_update_windows PUBLIC corvana_json_headers winhttp corvana_gcrypt ${CORVANA_ZLIB})
target_compile_options(corvana_update_windows PRIVATE -Wall -Wextra)
target_compile_definitions(corvana_update_windows PRIVATE
  CORVANA_UPDATE_MAX_DOWNLOAD_BYTES=${CORVANA_UPDATE_MAX_DOWNLOAD_BYTES}ULL
  CORVANA_UPDATE_MAX_UNPACKED_BYTES=${CORVANA_UPDATE_MAX_UNPACKED_BYTES}ULL
  CORVANA_UPDATE_MAX_UNPACKED_ENTRIES=${CORVANA_UPDATE_MAX_UNPACKED_ENTRIES}ULL)
# The name the desktop rules link on both systems.
add_library(corvana_update ALIAS corvana_update_windows)

# ---- the page compiled in ----------------------------------------------------
# The table is written by tools/embed_resources.cpp built for this machine (it
# runs here at build time) with its --zlib form; it is read by
# host/resources/windows/resources_zlib.cpp.
find_program(CORVANA_HOST_CXX NAMES g++ c++ REQUIRED)
set(CORVANA_HOST_EMBED_RESOURCES ${CMAKE_BINARY_DIR}/host_tools/corvana_embed_resources)
add_custom_command(OUTPUT ${CORVANA_HOST_EMBED_RESOURCES}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/host_tools
  COMMAND ${CORVANA_HOST_CXX} -std=c++20 -O2 -I${CMAKE_CURRENT_SOURCE_DIR}
          ${CMAKE_CURRENT_SOURCE_DIR}/tools/embed_resources.cpp ${CMAKE_CURRENT_SOURCE_DIR}/host/resources/media_type.cpp
          -lbrotlienc -lz -o ${CORVANA_HOST_EMBED_RESOURCES}
  DEPENDS tools/embed_resources.cpp host/resources/media_type.cpp host/resources/media_type.h
  COMMENT "Building corvana_embed_resources for this machine"
  VERBATIM)

add_library(corvana_resources STATIC host/resources/resources.cpp host/resources/windows/resources_zlib.cpp
                                     host/resources/media_type.cpp host/resources/page_policy.cpp)
target_include_directories(corvana_resources PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(corvana_resources PUBLIC ${CORVANA_ZLIB})

# corvana_windows_page_table(<target> <folder>): a static library <target>
# holding pageResources() with the files of <folder> (as cmake/page.cmake's
# corvana_page_table does for Linux).
function(corvana_windows_page_table target folder)
  file(GLOB_RECURSE _files CONFIGURE_DEPENDS LIST_DIRECTORIES false "${folder}/*")
  set(_dir ${CMAKE_BINARY_DIR}/generated/${target})
  string(REPLACE ";" "\n" _list "${_files}")
  file(CONFIGURE OUTPUT ${_dir}/files.txt CONTENT "${_list}\n")
  add_custom_command(OUTPUT ${_dir}/page_resources.cpp
    COMMAND ${CORVANA_HOST_EMBED_RESOURCES} --zlib "${folder}" ${_dir}/page_resources.cpp
    DEPENDS ${CORVANA_HOST_EMBED_RESOURCES} ${_dir}/files.txt ${_files}
    COMMENT "Compressing ${folder} into ${target}"
    VERBATIM)
  add_library(${target} STATIC EXCLUDE_FROM_ALL ${_dir}/page_resources.cpp)
  target_include_directories(${target} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
endfunction()
if(NOT CORVANA_PAGE_DIR)
  set(CORVANA_PAGE_DIR ${CMAKE_CURRENT_SOURCE_DIR}/build/page)
endif()
corvana_windows_page_table(corvana_page "${CORVANA_PAGE_DIR}")
if(CORVANA_TESTS)
  corvana_windows_page_table(corvana_fixture_page ${CMAKE_CURRENT_SOURCE_DIR}/testdata/page)
endif()

include(${CMAKE_CURRENT_SOURCE_DIR}/cmake/windows_desktop.cmake OPTIONAL)
include(${CMAKE_CURRENT_LIST_DIR}/installer.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/wine_tests.cmake)
