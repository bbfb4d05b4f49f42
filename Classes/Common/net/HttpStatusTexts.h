// The texts that HTTP error statuses reach the scripts with (stored in code page 936 on the original
// platform, UTF-8 here).
#pragma once

// The text for a status that ends a transfer with an error: those from 400 on, each listed one with its
// own text and every other above 400 with "未知错误！". Null for statuses that are no error.
const char* httpStatusErrorText(long status);
