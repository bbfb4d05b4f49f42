# The voice SDK client layer (messages, response factory, answer queue, facade), built on the voice SDK's
# libraries alone, and the per-frame pump node on top of it and the engine layer.
add_library(voiceclient STATIC
  ${CMAKE_CURRENT_LIST_DIR}/ARef.cpp
  ${CMAKE_CURRENT_LIST_DIR}/JsonText.cpp
  ${CMAKE_CURRENT_LIST_DIR}/YVRequests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/YVResponds.cpp
  ${CMAKE_CURRENT_LIST_DIR}/YVRespondFactory.cpp
  ${CMAKE_CURRENT_LIST_DIR}/YVRespondRegistrars.cpp
  ${CMAKE_CURRENT_LIST_DIR}/YVMsgQueue.cpp
  ${CMAKE_CURRENT_LIST_DIR}/YVTool.cpp)
target_include_directories(voiceclient PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(voiceclient PUBLIC voicesdk)

add_library(voice STATIC ${CMAKE_CURRENT_LIST_DIR}/DispatchMsgNode.cpp)
target_include_directories(voice PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(voice PUBLIC voiceclient engine)
