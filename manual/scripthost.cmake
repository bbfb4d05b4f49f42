# The script host, in three layers: the compiled-script formats and cache keys (no script engine), the
# engine's process, context, global and stencil codec (also used by the script compiler tool), and the
# host itself with its globals, loader and error forwarding.
add_library(scriptformat STATIC
  ${CMAKE_CURRENT_LIST_DIR}/ScriptPaths.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CompiledScriptFile.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ScrambledScript.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HostLogBuffer.cpp)
target_include_directories(scriptformat PUBLIC ${PROJECT_SOURCE_DIR})
target_include_directories(scriptformat PRIVATE ${XXHASH_INCLUDE_DIRS})
target_link_libraries(scriptformat PUBLIC ZLIB::ZLIB PkgConfig::LIBDEFLATE)

add_library(scriptengine STATIC
  ${CMAKE_CURRENT_LIST_DIR}/ScriptEngineProcess.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ScriptContext.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ScriptGlobal.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StencilCodec.cpp)
target_link_libraries(scriptengine PUBLIC scriptformat PkgConfig::MOZJS)

add_library(scripthost STATIC
  ${CMAKE_CURRENT_LIST_DIR}/ScriptingCore.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ScriptingCoreLoader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ScriptingCoreErrors.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ScriptingCoreGlobals.cpp)
target_link_libraries(scripthost PUBLIC scriptengine jsb engine ZLIB::ZLIB)
