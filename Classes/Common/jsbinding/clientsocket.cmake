# The script class "CClientSocket".
add_library(clientsocket_binding STATIC ${CMAKE_CURRENT_LIST_DIR}/jsb_clientsocket_auto.cpp)
target_include_directories(clientsocket_binding PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(clientsocket_binding PUBLIC clientsocket jsb)
