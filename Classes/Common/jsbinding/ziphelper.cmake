# The script class "ZipHelper".
add_library(ziphelper_binding STATIC ${CMAKE_CURRENT_LIST_DIR}/jsb_zipHelper_auto.cpp)
target_include_directories(ziphelper_binding PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(ziphelper_binding PUBLIC ziphelper jsb)
