// The one process-wide TLS setting shared by every HTTPS client of the host (HTTP transfers and the file
// downloader): the file of trusted CA certificates. Peers are always verified; this only chooses whom to
// trust. An empty path means the system's bundle.
#pragma once

#include <string>

namespace hostos {

// Sets the CA file that later transfers verify servers against; an empty path restores the system's bundle.
// Transfers that have already started keep the file they were given.
void setTlsCaFile(std::string path);
// The CA file set last, or empty for the system's bundle.
std::string tlsCaFile();

}  // namespace hostos
