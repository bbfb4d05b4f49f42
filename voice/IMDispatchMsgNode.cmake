# The voice bridge node: requests to the voice facade, voice events as JSON texts for a delegate.
add_library(voicebridge STATIC
  ${CMAKE_CURRENT_LIST_DIR}/IMDispatchMsgNode.cpp
  ${CMAKE_CURRENT_LIST_DIR}/IMDispatchMsgNodeEvents.cpp)
target_include_directories(voicebridge PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(voicebridge PUBLIC voice engine)
