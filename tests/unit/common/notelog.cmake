# The helper program of common_notelog's two-process append test, built beside the test.
add_executable(common_notelog_appender ${CMAKE_CURRENT_LIST_DIR}/notelog_appender.cpp)
kivo_target_defaults(common_notelog_appender)
target_link_libraries(common_notelog_appender PRIVATE kivo_common)
set_target_properties(common_notelog_appender PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
add_dependencies(common_notelog common_notelog_appender)
