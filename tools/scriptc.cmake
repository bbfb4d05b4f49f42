# scriptc: the script compiler and packer (".js" -> ".jsc" -> ".qmx").
add_executable(scriptc ${CMAKE_CURRENT_LIST_DIR}/scriptc/main.cpp)
target_link_libraries(scriptc PRIVATE scriptengine)
