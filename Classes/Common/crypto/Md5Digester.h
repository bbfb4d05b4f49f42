// The class MD5 with which the file downloader names cached files: one RFC 1321 digest, fed in parts and
// then finalized, read as 32 lower-case hexadecimal characters. It runs on Md5Context; what it adds is the
// finalized state: hexdigest is "" before finalize, and finalize (or update) after it changes nothing.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>

#include "Classes/Common/crypto/Md5.h"

class MD5 {
  public:
    MD5();
    // The finalized digest of every byte of text.
    explicit MD5(const std::string& text);

    void init();
    void update(const unsigned char* bytes, std::uint32_t length);
    void update(const char* bytes, std::uint32_t length);
    MD5& finalize();
    std::string hexdigest() const;

  private:
    bool finalized_ = false;
    Md5Context context_;
};

std::ostream& operator<<(std::ostream& out, const MD5& md5);
