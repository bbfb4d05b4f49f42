"""Makes the TLS files of the HTTP tests in a given directory with the openssl tool, valid for two days, so
that nothing committed can expire:

  ca.pem                 the test CA (trusted by the tests through the host's CA-file setting)
  server.pem/server.key  signed by it, for IP 127.0.0.1 and the name localhost
  other.pem/other.key    signed by it, for the name other.invalid only (a wrong host for 127.0.0.1)
  stranger-ca.pem        a second CA that signed nothing the server presents (an unknown CA)

Usage: make_test_certs.py <directory>
"""

import os
import subprocess
import sys

DAYS = "2"
KEY_ARGS = ["-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"]


def openssl(*args, cwd):
    subprocess.run(["openssl", *args], cwd=cwd, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)


def make_ca(name, cwd):
    openssl("req", "-x509", *KEY_ARGS, "-keyout", name + ".key", "-out", name + ".pem", "-days", DAYS,
            "-subj", "/CN=Host test " + name, "-addext", "basicConstraints=critical,CA:TRUE",
            "-addext", "keyUsage=critical,keyCertSign,cRLSign", cwd=cwd)


def make_leaf(name, alt_names, cwd):
    openssl("req", "-new", *KEY_ARGS, "-keyout", name + ".key", "-out", name + ".csr",
            "-subj", "/CN=" + name, cwd=cwd)
    with open(os.path.join(cwd, name + ".ext"), "w") as ext:
        ext.write("subjectAltName=" + alt_names + "\n"
                  "basicConstraints=CA:FALSE\n"
                  "keyUsage=digitalSignature\n"
                  "extendedKeyUsage=serverAuth\n")
    openssl("x509", "-req", "-in", name + ".csr", "-CA", "ca.pem", "-CAkey", "ca.key", "-CAcreateserial",
            "-out", name + ".pem", "-days", DAYS, "-extfile", name + ".ext", cwd=cwd)


def main():
    directory = sys.argv[1]
    os.makedirs(directory, exist_ok=True)
    make_ca("ca", directory)
    make_ca("stranger-ca", directory)
    make_leaf("server", "IP:127.0.0.1,DNS:localhost", directory)
    make_leaf("other", "DNS:other.invalid", directory)


if __name__ == "__main__":
    main()
