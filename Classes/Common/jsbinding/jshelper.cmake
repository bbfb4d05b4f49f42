# The script class "Helper".
add_library(jshelper_binding STATIC ${CMAKE_CURRENT_LIST_DIR}/jsb_jsHelper_auto.cpp)
target_include_directories(jshelper_binding PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(jshelper_binding PUBLIC jshelper jsb)
