// Extraction of a whole archive under a root folder as one transaction: the central directory is read and
// checked whole (names, limits, folders against files among the entries and on disk) before anything is
// written; each file entry is streamed into a staging folder under the root and counted only when its
// bytes match its declared size and its CRC; only then are the folders made and the staged files renamed
// to their names, in archive order (the last of duplicate names wins). Any failure before the renames
// removes the staging folder and changes no final name. A rename that still fails ends the extraction
// with false; the entries renamed before it stay.
//
// Links stored in an archive become plain files holding the link's text; a link already at a final name
// is replaced, never written through; a link where a folder is needed refuses the archive.
#pragma once

#include <unzip.h>

#include <string>

#include "Classes/Common/zip/ZipLimits.h"

// Extracts the opened archive under root (which ends in '/'); closes nothing. `archiveName` names the
// archive in the one log line a failure writes (archive, entry, reason).
bool extractZipArchive(unzFile archive, const std::string& archiveName, const std::string& root,
                       const ZipLimits& limits);
