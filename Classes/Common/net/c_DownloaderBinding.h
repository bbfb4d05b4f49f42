// The script object "c_Downloader" (its registration hook) and the objects its callbacks receive.
#pragma once

#include <jsapi.h>

#include <string>

#include "Classes/Common/net/DownloadInfo.h"

// Defines the five functions of "c_Downloader" on the object of that name (made when missing).
void register_c_Downloader(JSContext* cx, JS::HandleObject global);

// The completion object of a download: result, id, url, code, errMsg and, when savedFilePath is not
// empty, savedFilePath. Null when it cannot be made.
JS::Value downloadInfoToJsObject(JSContext* cx, const downloader::DownloadInfo& info, const std::string& savedFilePath);
