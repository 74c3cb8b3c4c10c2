# libFuzzer targets (preset "fuzz": clang-14 with AddressSanitizer and
# UndefinedBehaviorSanitizer), and the short fuzz run of the native tests.
set(CORVANA_FUZZ_TARGETS fuzz_decode_parse fuzz_cell_readers fuzz_workbench fuzz_opinions fuzz_update_panel)

if(CORVANA_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "CORVANA_FUZZ needs clang (libFuzzer); use the preset 'fuzz'")
  endif()
  set(_sanitizers -fsanitize=address,undefined -fno-sanitize-recover=undefined)

  # The core is instrumented for coverage and checked by the sanitizers;
  # whatever links it also links the sanitizer runtimes.
  target_compile_options(corvana_core PRIVATE -fsanitize=fuzzer-no-link ${_sanitizers}
                                              -fno-omit-frame-pointer)
  target_link_options(corvana_core INTERFACE ${_sanitizers})

  foreach(_target ${CORVANA_FUZZ_TARGETS})
    add_executable(${_target} fuzz/${_target}.cpp)
    target_link_libraries(${_target} PRIVATE corvana_core)
    target_compile_options(${_target} PRIVATE -fsanitize=fuzzer ${_sanitizers}
                                              -fno-omit-frame-pointer)
    target_link_options(${_target} PRIVATE -fsanitize=fuzzer ${_sanitizers})
  endforeach()

  # A fuzz build makes the fuzzers only; the command line and the native
  # libraries stay configured but are built only when asked for by name.
  foreach(_target corvana-report corvana_cli corvana_collator corvana_drawing_render corvana_page_server
                  corvana_chart_module corvana_page_server_module)
    if(TARGET ${_target})
      get_target_property(_type ${_target} TYPE)
      if(NOT _type STREQUAL "INTERFACE_LIBRARY")
        set_target_properties(${_target} PROPERTIES EXCLUDE_FROM_ALL TRUE)
      endif()
    endif()
  endforeach()
elseif(CORVANA_TESTS AND NOT EMSCRIPTEN)
  # Runs the fuzzers of the fuzz build next to this one for 20 s each when
  # they are built; skipped when they are not, a failure when CI is set.
  add_test(NAME fuzz_smoke
           COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/tools/run_fuzzers.sh --smoke
                   ${CMAKE_CURRENT_SOURCE_DIR}/build/fuzz 20
           WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR})
  set_tests_properties(fuzz_smoke PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 300
                       RUN_SERIAL TRUE)
endif()
