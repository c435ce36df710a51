#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
# A server that misbehaves on purpose, for the tests, on a loopback address:
# it redirects elsewhere, never ends its answer, drips it, or answers a
# PROPFIND as a server without WebDAV access control does (and refuses
# writes). Every request it gets is written to its log (method, path,
# whether a password came with it).
import argparse
import http.server
import ssl
import sys
import time

MULTISTATUS_404 = b"""<?xml version="1.0" encoding="utf-8"?>
<d:multistatus xmlns:d="DAV:" xmlns:c="urn:ietf:params:xml:ns:caldav" xmlns:cs="http://calendarserver.org/ns/">
<d:response><d:href>%s</d:href>
<d:propstat><d:prop><d:resourcetype><d:collection/><c:calendar/></d:resourcetype>
<d:displayname>Bureau</d:displayname><cs:getctag>"ctag-1"</cs:getctag></d:prop>
<d:status>HTTP/1.1 200 OK</d:status></d:propstat>
<d:propstat><d:prop><d:current-user-privilege-set/><d:sync-token/></d:prop>
<d:status>HTTP/1.1 404 Not Found</d:status></d:propstat>
</d:response></d:multistatus>"""


def main():
    a = argparse.ArgumentParser()
    a.add_argument("--hote", default="127.0.0.1")
    a.add_argument("--port", type=int, required=True)
    a.add_argument("--mode", required=True,
                   choices=["redirection", "enregistrer", "sans-fin", "goutte", "sans-acl"])
    a.add_argument("--vers", default="")
    a.add_argument("--journal", required=True)
    a.add_argument("--certificat")
    a.add_argument("--cle")
    o = a.parse_args()

    class Requete(http.server.BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"

        def log_message(self, *args):
            pass

        def noter(self):
            longueur = int(self.headers.get("Content-Length") or 0)
            if longueur:
                self.rfile.read(longueur)
            with open(o.journal, "a") as j:
                j.write("%s %s %s\n" % (self.command, self.path,
                                        "mot-de-passe" if self.headers.get("Authorization") else "-"))

        def repondre(self):
            self.noter()
            if o.mode == "redirection":
                self.send_response(307)
                self.send_header("Location", o.vers + self.path)
                self.send_header("Content-Length", "0")
                self.end_headers()
            elif o.mode == "enregistrer":
                self.send_response(404)
                self.send_header("Content-Length", "0")
                self.end_headers()
            elif o.mode == "sans-acl" and self.command in ("PUT", "DELETE"):
                # No rights said, and a write refused.
                self.send_response(403)
                self.send_header("Content-Length", "0")
                self.end_headers()
            elif o.mode == "sans-acl":
                corps = (MULTISTATUS_404 % self.path.encode() if self.command == "PROPFIND"
                         else b'<?xml version="1.0"?><d:multistatus xmlns:d="DAV:"/>')
                self.send_response(207)
                self.send_header("Content-Type", "application/xml; charset=utf-8")
                self.send_header("Content-Length", str(len(corps)))
                self.end_headers()
                self.wfile.write(corps)
            else:
                self.send_response(207)
                self.send_header("Content-Type", "application/xml; charset=utf-8")
                self.send_header("Connection", "close")
                self.end_headers()
                self.wfile.write(b'<?xml version="1.0"?><d:multistatus xmlns:d="DAV:"><d:response>')
                morceau = b"<d:href>/" + b"x" * 65536 + b"</d:href>"
                try:
                    while True:
                        if o.mode == "goutte":
                            self.wfile.write(b" ")
                            self.wfile.flush()
                            time.sleep(2)
                        else:
                            self.wfile.write(morceau)
                except (BrokenPipeError, ConnectionResetError, ssl.SSLError):
                    pass
                self.close_connection = True

        do_GET = do_PUT = do_DELETE = do_POST = do_REPORT = do_PROPFIND = do_OPTIONS = repondre

    serveur = http.server.ThreadingHTTPServer((o.hote, o.port), Requete)
    serveur.daemon_threads = True
    if o.certificat:
        tls = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        tls.load_cert_chain(o.certificat, o.cle)
        serveur.socket = tls.wrap_socket(serveur.socket, server_side=True)
    print("pret", flush=True)
    serveur.serve_forever()


if __name__ == "__main__":
    sys.exit(main())
