# The command-line store (no script engine).
add_library(sysargv STATIC ${CMAKE_CURRENT_LIST_DIR}/c_SystemArgv.cpp)
target_include_directories(sysargv PUBLIC ${PROJECT_SOURCE_DIR})

# Its script object "c_SystemArgv".
add_library(sysargv_binding STATIC ${CMAKE_CURRENT_LIST_DIR}/c_SystemArgvBinding.cpp)
target_link_libraries(sysargv_binding PUBLIC sysargv jsb)
