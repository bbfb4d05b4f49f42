# HTTP transfers on libcurl: the transfer (CHttpClient), the manager that drives them from the update
# list (CHttpManager) and the texts of the error statuses. No script engine.
add_library(httpclient STATIC
  ${CMAKE_CURRENT_LIST_DIR}/HttpClient.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HttpManager.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HttpStatusTexts.cpp)
target_include_directories(httpclient PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(httpclient PUBLIC httpheaderparser updatelist util hostos PkgConfig::CURL)
