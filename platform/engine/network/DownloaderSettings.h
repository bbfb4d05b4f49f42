// The limits of one engine downloader. The defaults are what a downloader made without settings uses.
#pragma once

#include <cstdint>

namespace cocos2d {
namespace network {

struct DownloaderSettings {
    // Transfers (and so connections) open at once; further tasks wait in order.
    unsigned maxConcurrentTransfers = 6;
    // Time allowed to connect, TLS handshake included.
    long connectTimeoutSeconds = 30;
    // A transfer that receives nothing for this long fails; there is no limit on the whole transfer.
    long stallTimeoutSeconds = 30;
    // Redirects followed before the transfer fails.
    long maxRedirects = 8;
    // A body beyond this many bytes fails the transfer instead of exhausting memory.
    std::int64_t maxBodyBytes = std::int64_t(1) << 30;
    // Once the end handlers of one frame have run this long, the remaining ends wait for the next frame,
    // so that many completions (each of which may write a file) do not stall the frame loop.
    long endDeliveryBudgetMilliseconds = 8;
};

}  // namespace network
}  // namespace cocos2d
