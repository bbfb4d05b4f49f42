// The loopback HTTP/HTTPS server of tests/peers/http_server.py for a test: one plain listener, one TLS
// listener whose certificate names 127.0.0.1 and localhost, and one whose certificate names only
// other.invalid (a wrong host). The certificates come from a CA made for this test process (see
// tests/peers/make_test_certs.py); caFile() is that CA, strangerCaFile() a CA that signed nothing here.
// The routes are documented at the top of http_server.py. Starting a server also turns off any proxy
// from the environment for the process (no_proxy=*), so that transfers reach 127.0.0.1 directly.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

class PeerProcess;

class HttpTestServer {
public:
    HttpTestServer();
    ~HttpTestServer();
    // One server for the whole test process, started on first use and stopped at exit.
    static HttpTestServer& shared();
    HttpTestServer(const HttpTestServer&) = delete;
    HttpTestServer& operator=(const HttpTestServer&) = delete;

    // False (with a test failure added) when the server or its certificates could not be made.
    bool started() const { return _plainPort != 0; }
    uint16_t plainPort() const { return _plainPort; }
    uint16_t tlsPort() const { return _tlsPort; }
    uint16_t otherNamePort() const { return _otherNamePort; }

    // "http://127.0.0.1:<plain port><path>", and the same for the two TLS listeners.
    std::string url(const std::string& path) const;
    std::string tlsUrl(const std::string& path) const;
    std::string otherNameUrl(const std::string& path) const;

    static const std::string& caFile();
    static const std::string& strangerCaFile();

    // Lets the bodies held under key go on (the /hold route).
    void release(const std::string& key);
    // Open connections to any listener, -1 when the server does not answer.
    int connections();

private:
    std::unique_ptr<PeerProcess> _process;
    uint16_t _plainPort = 0;
    uint16_t _tlsPort = 0;
    uint16_t _otherNamePort = 0;
};
