// Where the downloader's files go. A cache path is the writable path, the script's sub-directory and a
// name made from the URL: the MD5 of the URL in hexadecimal, or the URL's last part (after its last "/",
// query included). A name taken from a URL never leaves its directory: a last part that is empty, ".",
// "..", or holds "\", NUL or another control character gives no name. Without a writable path there is
// no cache path (never the working directory, the game's own folder).
#pragma once

#include <string>

namespace downloader {

// The file name for url, or "" when the URL gives none.
std::string makeCacheFileName(const std::string& url, bool useOriginName);

// The cache path for url, creating the sub-directory when it is missing; "" (creating nothing, with
// *reason set when reason is not null) when the URL gives no name, a text holds a NUL or there is no
// writable path.
std::string buildCacheFilePath(const std::string& url, const std::string& subDir, bool useOriginName,
                               std::string* reason = nullptr);

// The path a finished download is saved at: the script's path itself when pathIsFile, else the cache path.
// "" with *reason set when there is none.
std::string savePathFor(const std::string& url, const std::string& pathOrSubDir, bool pathIsFile,
                        bool useOriginName, std::string* reason);

}  // namespace downloader
