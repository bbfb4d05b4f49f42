// The native class behind the script class "ZipHelper": extraction of a zip archive into the engine's
// writable path (see ZipExtraction.h for how a whole archive is checked, staged and put in place).
#pragma once

#include <string>

#include "Classes/Common/zip/ZipLimits.h"

class ZipHelper {
  public:
    // Extracts every entry of the archive at zipPath under the writable path. False for a path without a
    // separator, an archive that cannot be opened, is refused, or fails to extract; true for one with no
    // entries. Runs on the calling thread until done.
    static bool decompress(const std::string& zipPath);

    // The limits every later extraction keeps.
    static void setLimits(const ZipLimits& limits);
    static ZipLimits limits();
};
