# The script class "CHttpClient".
add_library(httpclientsocket_binding STATIC ${CMAKE_CURRENT_LIST_DIR}/jsb_httpClientsocket_auto.cpp)
target_include_directories(httpclientsocket_binding PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(httpclientsocket_binding PUBLIC httpclient jsb)
