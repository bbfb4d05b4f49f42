// One transfer of the engine downloader, as its handlers see it: the identifier text the caller gave and
// the URL exactly as given. A task is immutable once made, so the worker thread and the main thread may
// both read it.
#pragma once

#include <string>
#include <utility>

namespace cocos2d {
namespace network {

class DownloadTask {
public:
    DownloadTask(std::string url, std::string id) : requestURL(std::move(url)), identifier(std::move(id)) {}

    const std::string requestURL;
    const std::string identifier;
};

}  // namespace network
}  // namespace cocos2d
