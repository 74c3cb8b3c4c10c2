# corvana_bench: intake speed and memory on a generated 100,000-row call list
# (run by `make bench`, together with bench/wasm_bench.mjs).
add_executable(corvana_bench bench/bench_main.cpp bench/call_list.cpp)
target_link_libraries(corvana_bench PRIVATE corvana_core)
set_target_properties(corvana_bench PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
if(NOT MSVC)
  target_compile_options(corvana_bench PRIVATE -Wall -Wextra)
endif()
