# The model reader's tests built for wasm32 and run under node (preset web-test): included by
# tests/CMakeLists.txt after the reader's tests, in place of the rest of the suite.

# Under node: the host's files straight through (the tests read the repository and write temporary
# folders by their real paths), the host's environment (YARDLOOP_READER_DUMP, TMPDIR), the module
# compiled at start, and the process's exit status that of main.
add_library(yl_web_node INTERFACE)
target_link_options(yl_web_node INTERFACE -sENVIRONMENT=node -sNODERAWFS=1 -sEXIT_RUNTIME=1
                    -sWASM_ASYNC_COMPILATION=0 "SHELL:--pre-js ${CMAKE_CURRENT_LIST_DIR}/web-node-env.js")
set_property(TARGET yl_web_node APPEND PROPERTY INTERFACE_LINK_DEPENDS
             "${CMAKE_CURRENT_LIST_DIR}/web-node-env.js")
foreach(_test objloader_test models_test objloader_diff_test)
  target_link_libraries(${_test} PRIVATE yl_web_node)
endforeach()

# Memory that starts at 16 MiB and may grow to 64 MiB: a model larger than the start loads, one
# larger than the cap is a failed load with the reader's message.
yardloop_test(objloader_memory_test SOURCES objloader_memory_test.cpp LIBS yl_objloader yl_obj_capture)
target_link_libraries(objloader_memory_test PRIVATE yl_web_node)
target_link_options(objloader_memory_test PRIVATE -sINITIAL_MEMORY=16MB -sMAXIMUM_MEMORY=64MB)

# What needs other processes cannot run in one node process.
yardloop_skipped_test(genmodels_test "the model generator's test runs the generator as a child process")
yardloop_skipped_test(objloader_limits_test
  "loads under an address-space limit (RLIMIT_AS) in child processes; the memory cap is objloader_memory_test's")
