# The voice layer: the per-frame pump node.
add_library(voice STATIC ${CMAKE_CURRENT_LIST_DIR}/DispatchMsgNode.cpp)
target_include_directories(voice PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(voice PUBLIC engine)
