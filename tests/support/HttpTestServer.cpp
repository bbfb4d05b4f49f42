// The certificates are made once per test process, in a temporary directory removed at exit, and shared
// by every server the process starts.
#include "tests/support/HttpTestServer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

#include "tests/support/PeerProcess.h"
#include "tests/support/TempDirectory.h"

namespace {

// Runs a Python peer with three listeners and builds the URLs that reach them. The certificate
// paths go on the peer's command line, so the certificates are made first. The peer then reports
// its ports in one line, and until that line parses the port members stay 0, which marks the
// server as not started. Releasing held bodies and counting connections later use the same peer's
// command protocol.
struct Certificates {
    testfs::TempDirectory directory;
    bool made = false;

    // The directory member is declared first, so it exists before its path is used here. A result
    // of 0 from std::system means that the shell ran the script and the script succeeded.
    Certificates() {
        const std::string command = std::string(HOST_PYTHON) + " " + HOST_SOURCE_DIR +
                                    "/tests/peers/make_test_certs.py '" + directory.path() + "'";
        made = std::system(command.c_str()) == 0;
    }
};

const Certificates& certificates() {
    // Built on the first call. The server constructor calls this before it finishes, so at exit
    // the shared server is destroyed before the certificate directory.
    static const Certificates made;
    return made;
}

std::string loopbackUrl(uint16_t port, const char* scheme, const std::string& path) {
    return std::string(scheme) + "://127.0.0.1:" + std::to_string(port) + path;
}

}  // namespace

HttpTestServer::HttpTestServer() {
    // Transfers of a test go to this server only: a proxy from the environment must not see them.
    setenv("no_proxy", "*", 1);
    // HTTP clients differ in which spelling they read, so both are set.
    setenv("NO_PROXY", "*", 1);
    const Certificates& certs = certificates();
    if (!certs.made) {
        ADD_FAILURE() << "could not make the test certificates with the openssl tool";
        return;
    }
    const std::string dir = certs.directory.path();
    _process = std::make_unique<PeerProcess>(
        "http_server.py", std::vector<std::string>{"plain", "tls:" + dir + "/server.pem:" + dir + "/server.key",
                                                   "tls:" + dir + "/other.pem:" + dir + "/other.key"});
    const std::string first = _process->ReadLine();
    std::istringstream words(first);
    std::string tag;
    unsigned plain = 0, tls = 0, other = 0;
    // A line such as "PORT 40001 40002 40003" gives the ports in the order of the listener
    // arguments above. A peer that failed yields an "ERR" line, which fails the prefix test and
    // appears in the message.
    if (first.rfind("PORT ", 0) != 0 || !(words >> tag >> plain >> tls >> other)) {
        ADD_FAILURE() << "the HTTP test server did not start: " << first;
        return;
    }
    _plainPort = static_cast<uint16_t>(plain);
    _tlsPort = static_cast<uint16_t>(tls);
    _otherNamePort = static_cast<uint16_t>(other);
}

// Defined here because unique_ptr needs the complete PeerProcess type to delete it, and the header
// only declares that class.
HttpTestServer::~HttpTestServer() = default;

HttpTestServer& HttpTestServer::shared() {
    static HttpTestServer server;
    return server;
}

std::string HttpTestServer::url(const std::string& path) const { return loopbackUrl(_plainPort, "http", path); }

std::string HttpTestServer::tlsUrl(const std::string& path) const { return loopbackUrl(_tlsPort, "https", path); }

std::string HttpTestServer::otherNameUrl(const std::string& path) const {
    return loopbackUrl(_otherNamePort, "https", path);
}

const std::string& HttpTestServer::caFile() {
    static const std::string path = certificates().directory.path() + "/ca.pem";
    return path;
}

const std::string& HttpTestServer::strangerCaFile() {
    static const std::string path = certificates().directory.path() + "/stranger-ca.pem";
    return path;
}

void HttpTestServer::release(const std::string& key) {
    bool ok = false;
    // Without a process ok stays false, so a server that never started also reports a failure
    // here.
    if (_process) _process->Command("release " + key, &ok);
    if (!ok) ADD_FAILURE() << "the HTTP test server did not release " << key;
}

int HttpTestServer::connections() {
    bool ok = false;
    const std::string answer = _process ? _process->Command("connections", &ok) : std::string();
    return ok ? std::atoi(answer.c_str()) : -1;
}
