// Copying of files and directory trees with the C run time, reporting to the console as it goes.
#pragma once

// Copies a file in 256-byte steps, printing the running total after each step. Returns 1 when done,
// -2 when the source cannot be opened or read, -3 when the destination cannot be opened, -4 on a short
// write. The failing path or step is reported with perror.
int copyFileContents(const char* source, const char* destination);

// Copies a directory tree: makes the destination, then copies each subdirectory recursively and each other
// entry with copyFileContents (their results are not reported). Returns 1, -1 for a null path, -3 when the
// source cannot be read.
int copyDirectoryTree(const char* source, const char* destination);
