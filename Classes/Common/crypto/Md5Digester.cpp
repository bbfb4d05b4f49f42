// The downloader's MD5 class on the shared MD5 compression (see Md5Digester.h).
#include "Classes/Common/crypto/Md5Digester.h"

#include "Classes/Common/util/TextUtility.h"

MD5::MD5() { init(); }

MD5::MD5(const std::string& text) {
    init();
    // Fed straight to the context: a text may be longer than one 32-bit update.
    context_.update(text.data(), text.size());
    finalize();
}

void MD5::init() {
    finalized_ = false;
    context_.reset();
}

void MD5::update(const unsigned char* bytes, std::uint32_t length) {
    if (finalized_) return;
    context_.update(bytes, length);
}

void MD5::update(const char* bytes, std::uint32_t length) {
    update(reinterpret_cast<const unsigned char*>(bytes), length);
}

MD5& MD5::finalize() {
    if (!finalized_) {
        context_.finish();
        finalized_ = true;
    }
    return *this;
}

std::string MD5::hexdigest() const {
    std::string hex;
    if (finalized_) bytesToHex(context_.digest(), Md5Context::kDigestSize, hex, false);
    return hex;
}

std::ostream& operator<<(std::ostream& out, const MD5& md5) { return out << md5.hexdigest(); }
