#pragma once

// A small HTTP server on 127.0.0.1 for the tests of the update check: Python's http.server run as
// a child process on a free port, with a handler that answers by the first part of the path:
//
//   /version      200 "1.0.7"             /newline    200 "1.0.7\n"
//   /unknown      200 "Unknown"           /empty      200 ""
//   /notfound     404 and an HTML page    /html       200 and a long HTML page (a captive portal)
//   /padded       200 "1.0.7", blanks up to 512 bytes, then a page (longer than a text answer)
//   /fill         200 "1.0.7" and blanks: exactly 512 bytes    /nul   200 "1.0.7", a NUL, a page
//   /slow         accepts and never answers; notes the path once the client closes the
//                 connection (getClosedRequests)
//   /redirect/N/rest   302 to /redirect/N-1/rest; N = 0 answers as /rest would
//   /tofile, /toftp    302 to a file: or an ftp: address
//   /static/name  the file of that name in getStaticFolder()
//
// The rest of the path and the query are ignored, so a site address such as base + "/version"
// serves the version endpoint below it. Every request's path is logged (getRequests).

#include "support/TestEnvironment.h"

#include <juce_core/juce_core.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace gravlow::test
{
class LoopbackHttpServer
{
public:
    LoopbackHttpServer()
        : folder (makeFreshFolder ("http-server")),
          script (folder.getChildFile ("server.py")),
          log (folder.getChildFile ("requests.log")),
          closedLog (folder.getChildFile ("closed.log"))
    {
        getStaticFolder().createDirectory();
        log.replaceWithText ({});
        closedLog.replaceWithText ({});
        script.replaceWithText (getScript());

        if (! process.start (juce::StringArray { "python3", "-u", script.getFullPathName(), log.getFullPathName(),
                                                 getStaticFolder().getFullPathName(), closedLog.getFullPathName() },
                             juce::ChildProcess::wantStdOut))
            return;

        // The script prints its port once it listens.
        juce::String line;
        char c = 0;
        while (! line.endsWithChar ('\n') && line.length() < 16 && process.readProcessOutput (&c, 1) == 1)
            line += c;
        port = line.trim().getIntValue();
    }

    ~LoopbackHttpServer()
    {
        if (process.isRunning())
            process.kill();
        process.waitForProcessToFinish (5000);
    }

    bool isRunning() const { return port > 0; }
    int getPort() const { return port; }

    /** "http://127.0.0.1:port" followed by path (which starts with "/"). */
    juce::String url (const juce::String& path = {}) const { return "http://127.0.0.1:" + juce::String (port) + path; }

    juce::File getStaticFolder() const { return folder.getChildFile ("static"); }

    /** The paths (with query) of the requests so far, in arrival order. */
    juce::StringArray getRequests() const
    {
        juce::StringArray lines;
        lines.addLines (log.loadFileAsString());
        lines.removeEmptyStrings();
        return lines;
    }

    /** The paths of the unanswered requests (/slow) whose client has closed the connection. */
    juce::StringArray getClosedRequests() const
    {
        juce::StringArray lines;
        lines.addLines (closedLog.loadFileAsString());
        lines.removeEmptyStrings();
        return lines;
    }

    /** Waits until at least count unanswered requests have been closed by their client; false
        after timeoutMs. */
    bool waitForClosedRequests (int count, int timeoutMs) const
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
        while (getClosedRequests().size() < count)
        {
            if (juce::Time::getMillisecondCounter() > end)
                return false;
            juce::Thread::sleep (5);
        }
        return true;
    }

    /** Waits until at least count requests have arrived; false after timeoutMs. */
    bool waitForRequests (int count, int timeoutMs) const
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
        while (getRequests().size() < count)
        {
            if (juce::Time::getMillisecondCounter() > end)
                return false;
            juce::Thread::sleep (5);
        }
        return true;
    }

private:
    static const char* getScript()
    {
        return R"PY(
import http.server, os, sys, threading, time

log_path, static_dir, closed_path = sys.argv[1], sys.argv[2], sys.argv[3]
log_lock = threading.Lock()
html = "<!DOCTYPE html><html><head><title>Sign in</title></head><body>" + "<p>Please sign in to continue.</p>" * 2000 + "</body></html>"

class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def answer(self, status, body, content_type="text/plain", headers=()):
        data = body.encode() if isinstance(body, str) else body
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(data)))
        self.send_header("Connection", "close")
        for name, value in headers:
            self.send_header(name, value)
        self.end_headers()
        self.wfile.write(data)

    def redirect(self, location):
        self.answer(302, "moved", headers=[("Location", location)])

    def serve(self, parts):
        name = parts[0] if parts else ""
        if name == "version": self.answer(200, "1.0.7")
        elif name == "newline": self.answer(200, "1.0.7\n")
        elif name == "unknown": self.answer(200, "Unknown")
        elif name == "empty": self.answer(200, "")
        elif name == "notfound": self.answer(404, "<html><body><h1>404 Not Found</h1></body></html>", "text/html")
        elif name == "html": self.answer(200, html, "text/html")
        elif name == "padded": self.answer(200, "1.0.7".ljust(512) + html)
        elif name == "fill": self.answer(200, "1.0.7".ljust(512))
        elif name == "nul": self.answer(200, "1.0.7\0" + html)
        elif name == "slow":
            # No answer; a GET sends nothing more, so the read ends when the client closes.
            try:
                while self.rfile.read(1): pass
            except OSError:
                pass
            self.close_connection = True
            with log_lock:
                with open(closed_path, "a") as closed:
                    closed.write(self.path + "\n")
        elif name == "tofile": self.redirect("file:///etc/passwd")
        elif name == "toftp": self.redirect("ftp://127.0.0.1/version")
        elif name == "redirect":
            count, rest = int(parts[1]), parts[2:]
            if count > 0: self.redirect("/redirect/%d/%s" % (count - 1, "/".join(rest)))
            else: self.serve(rest)
        elif name == "static":
            path = os.path.join(static_dir, os.path.basename(parts[1]))
            if os.path.isfile(path):
                with open(path, "rb") as f: self.answer(200, f.read(), "application/octet-stream")
            else: self.answer(404, "missing")
        else: self.answer(404, "unknown scenario")

    def do_GET(self):
        with log_lock:
            with open(log_path, "a") as log:
                log.write(self.path + "\n")
        self.serve([p for p in self.path.split("?")[0].split("/") if p])

class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True

server = Server(("127.0.0.1", 0), Handler)
print(server.server_address[1], flush=True)
server.serve_forever()
)PY";
    }

    juce::File folder, script, log, closedLog;
    juce::ChildProcess process;
    int port = 0;
};

/** A port on 127.0.0.1 that refuses connections: bound (so nobody else takes it) but not listening. */
class RefusingPort
{
public:
    RefusingPort()
    {
        socketHandle = ::socket (AF_INET, SOCK_STREAM, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
        socklen_t length = sizeof (address);
        if (socketHandle >= 0 && ::bind (socketHandle, (sockaddr*) &address, sizeof (address)) == 0
            && ::getsockname (socketHandle, (sockaddr*) &address, &length) == 0)
            port = ntohs (address.sin_port);
    }

    ~RefusingPort()
    {
        if (socketHandle >= 0)
            ::close (socketHandle);
    }

    juce::String url (const juce::String& path = {}) const { return "http://127.0.0.1:" + juce::String (port) + path; }

    int port = 0;

private:
    int socketHandle = -1;
};
} // namespace gravlow::test
