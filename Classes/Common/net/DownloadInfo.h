// The record with which the downloader reports the end of one download to its completion callable: the
// download's key, whether it succeeded, the URL, the error code and text, and the received bytes. `data`
// points into the engine's buffer and is valid only during the completion call.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace downloader {

class DownloadInfo {
  public:
    DownloadInfo(std::int32_t id, bool result, std::string url) : id_(id), result_(result), url_(std::move(url)) {}

    std::int32_t id() const { return id_; }
    bool result() const { return result_; }
    const std::string& url() const { return url_; }
    std::int32_t code() const { return code_; }
    const std::string& errMsg() const { return errMsg_; }
    // Null on failure.
    std::vector<unsigned char>* data() const { return data_; }

    void setFailure(std::int32_t code, std::string errMsg) {
        result_ = false;
        code_ = code;
        errMsg_ = std::move(errMsg);
        data_ = nullptr;
    }
    void setData(std::vector<unsigned char>* data) { data_ = data; }

  private:
    std::int32_t id_;
    bool result_;
    std::string url_;
    std::int32_t code_ = 0;
    std::string errMsg_;
    std::vector<unsigned char>* data_ = nullptr;
};

}  // namespace downloader
