# The test binaries under node: the host's files straight through (the tests read the repository and
# write temporary folders by their real paths), the host's environment (YARDLOOP_READER_DUMP, TMPDIR),
# the module compiled at start, and the process's exit status that of main.
target_link_options(yl_test_platform INTERFACE -sENVIRONMENT=node -sNODERAWFS=1 -sEXIT_RUNTIME=1
                    -sWASM_ASYNC_COMPILATION=0 "SHELL:--pre-js ${CMAKE_CURRENT_LIST_DIR}/web-node-env.js")
set_property(TARGET yl_test_platform APPEND PROPERTY INTERFACE_LINK_DEPENDS
             "${CMAKE_CURRENT_LIST_DIR}/web-node-env.js")
