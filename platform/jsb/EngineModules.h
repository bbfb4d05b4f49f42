// The engine's own script modules, one registration hook each, in the places the program registers them.
// Only the core module ("cc": log, director, scheduler, event manager) and its hand-written additions
// ("jsb.fileUtils") have content in this engine layer; the others are registered and define nothing.
#pragma once

#include <jsapi.h>

void register_engine_core(JSContext* cx, JS::HandleObject global);
void register_engine_core_manual(JSContext* cx, JS::HandleObject global);
void register_engine_local_storage(JSContext* cx, JS::HandleObject global);
void register_engine_extension(JSContext* cx, JS::HandleObject global);
void register_engine_extension_manual(JSContext* cx, JS::HandleObject global);
void register_engine_opengl(JSContext* cx, JS::HandleObject global);
void register_engine_ui(JSContext* cx, JS::HandleObject global);
void register_engine_ui_manual(JSContext* cx, JS::HandleObject global);
void register_engine_studio(JSContext* cx, JS::HandleObject global);
void register_engine_studio_manual(JSContext* cx, JS::HandleObject global);
void register_engine_spine(JSContext* cx, JS::HandleObject global);
void register_engine_spine_manual(JSContext* cx, JS::HandleObject global);
void register_engine_xmlhttprequest(JSContext* cx, JS::HandleObject global);
void register_engine_websocket(JSContext* cx, JS::HandleObject global);
void register_engine_socketio(JSContext* cx, JS::HandleObject global);
void register_engine_downloader(JSContext* cx, JS::HandleObject global);
void register_engine_audio(JSContext* cx, JS::HandleObject global);
