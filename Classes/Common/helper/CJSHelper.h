// The native services behind the script class "Helper": file copying into the writable path, deletion,
// renaming and directory tests, the cache path, the device code, SHA-1, the string token and role-data
// ciphers, and the few queries that have fixed answers on a desktop. Plain C++: no script-engine types.
//
// Paths given with '\' work as with '/': every '\' is read as a separator.
#pragma once

#include <cstdint>
#include <string>

class CJSHelper {
  public:
    CJSHelper() = delete;

    // Role-data cipher under this machine's device code; "" for an empty text or on any failure.
    static std::string RoleDataEncode(const std::string& text);
    static std::string RoleDataDecode(const std::string& text);
    // String token cipher on zero-terminated texts; expiry (seconds, 0 for never) counts when encoding.
    static std::string JSCryptStr(const char* text, const char* key, bool encode, std::int32_t expiry);

    // Copies source (found through the search paths) to the writable path + destination, through a
    // temporary file and a rename. Without force only an existing, readable and writable target is
    // replaced; otherwise nothing happens and the result is true. False for a destination with a ".."
    // component, a directory that cannot be made ("create dir error!" in the leveled log), a source that
    // is missing or unreadable, or a failed write (which leaves the old target whole). An empty source
    // copies as an empty file.
    static bool CopyFile(const std::string& source, const std::string& destination, bool force);
    // A directory (the whole tree) or a file or link; false for "" or when nothing was removed.
    static bool DeleteFile(const std::string& path);
    // True only when renamed; an existing target is never replaced.
    static bool RenameFile(const std::string& from, const std::string& to);
    static bool IsDirectory(const std::string& path);

    // The writable path + "cache/", made when missing.
    static std::string GetCachePath();
    static std::string sdcachepath();
    // 40 upper-case hexadecimal characters, or the one character of code 1 when it cannot be computed.
    static std::string GetDeviceCode();
    // The computer name, as UTF-8 (repaired where the system's text is not).
    static std::string GetDeviceUserName();
    // 40 upper-case hexadecimal characters of the SHA-1 of the text's bytes.
    static std::string SHA1(const std::string& text);

    static int GetDeviceBatteryLevel();                    // 0
    static int DisableScreenTimer(bool flag);              // 1; the flag is ignored
    static void CopyToClipboard(const std::string& text);  // does nothing
    static std::string packagescheme();                    // "undefine"
};
