# The response-header reader of HTTP transfers, on its own so that its fuzzer needs no libcurl.
add_library(httpheaderparser STATIC ${CMAKE_CURRENT_LIST_DIR}/HttpHeaderParser.cpp)
target_include_directories(httpheaderparser PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(httpheaderparser PUBLIC util)
