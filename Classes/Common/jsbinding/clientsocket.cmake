# The game-server connection: the client socket with the per-frame update list (native, no script engine),
# and its script class.
add_library(clientsocket STATIC
  ${CMAKE_CURRENT_LIST_DIR}/ClientSocket.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UpdateList.cpp)
target_include_directories(clientsocket PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(clientsocket PUBLIC msgcodec hostos engine)

add_library(clientsocket_binding STATIC ${CMAKE_CURRENT_LIST_DIR}/jsbinding/jsb_clientsocket_auto.cpp)
target_include_directories(clientsocket_binding PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(clientsocket_binding PUBLIC clientsocket jsb)
