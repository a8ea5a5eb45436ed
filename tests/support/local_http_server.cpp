/*
 * Runs a loopback listener on a background thread that takes one connection at a time: it reads
 * the request's headers, records the path and hands the socket to the answer function, then closes
 * it. A table of pages is just one such function, built on Send and Reply. The stop flag ends the
 * loop and is also passed to each answer, because the destructor waits for the thread. The
 * recorded paths are shared with the test under a mutex.
 */
#include "tests/support/local_http_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

LocalHttpServer::LocalHttpServer(Answer answer) : answer_(std::move(answer)) {
  listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;
  socklen_t size = sizeof address;
  if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listener_, 8) != 0 || ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
    // A constructor that throws gets no destructor call, so the socket is closed here.
    if (listener_ >= 0) ::close(listener_);
    throw std::runtime_error("the test's HTTP server cannot listen on the loopback address");
  }
  port_ = ntohs(address.sin_port);
  // Started last, since Serve() uses the listener and the answer function at once.
  thread_ = std::thread([this] { Serve(); });
}

// The table moves into the lambda and so lives as long as answer_. This answer never stalls and
// ignores the stop flag.
LocalHttpServer::LocalHttpServer(std::map<std::string, std::string> pages)
    : LocalHttpServer([pages = std::move(pages)](int client, const std::string& path, const std::atomic<bool>&) {
        const auto page = pages.find(path);
        Send(client, page == pages.end() ? Reply("404 Not Found", "text/plain", "not here")
                                         : Reply("200 OK", "text/plain", page->second));
      }) {}

LocalHttpServer::~LocalHttpServer() {
  stop_ = true;
  ::shutdown(listener_, SHUT_RDWR);
  // Joined before the listener is closed, so the thread never polls a descriptor number that may
  // already belong to something else. An answer still running has to return first.
  thread_.join();
  ::close(listener_);
}

std::string LocalHttpServer::Address() const { return "http://127.0.0.1:" + std::to_string(port_); }

std::vector<std::string> LocalHttpServer::Requests() {
  std::lock_guard<std::mutex> lock(mutex_);
  return requests_;
}

void LocalHttpServer::Send(int client, const std::string& text) {
  size_t sent = 0;
  while (sent < text.size()) {
    // send may take only part of the text, so the loop goes on from what was sent. MSG_NOSIGNAL
    // turns a closed client into an error return instead of a SIGPIPE that would end the test
    // program.
    const ssize_t n = ::send(client, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return;
    sent += static_cast<size_t>(n);
  }
}

std::string LocalHttpServer::Reply(const std::string& status, const std::string& type, const std::string& body) {
  return "HTTP/1.1 " + status + "\r\nContent-Type: " + type + "\r\nContent-Length: " + std::to_string(body.size()) +
         "\r\nConnection: close\r\n\r\n" + body;
}

void LocalHttpServer::Serve() {
  while (!stop_) {
    // Polled, so that the end of the test stops the loop even with no
    // connection waiting.
    pollfd p{listener_, POLLIN, 0};
    // A timeout (0) and an error (-1) both go back to the stop check, at most about 50 ms after
    // the flag is set when no client is being served.
    if (::poll(&p, 1, 50) <= 0) continue;
    const int client = ::accept(listener_, nullptr, nullptr);
    if (client < 0) continue;
    std::string request;
    char buffer[1024];
    while (request.find("\r\n\r\n") == std::string::npos) {
      const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
      if (n <= 0) break;
      request.append(buffer, static_cast<size_t>(n));
    }
    // For "GET /a HTTP/1.1" start is 3 and end is 6, so the path is the 2 characters from 4, "/a".
    // If either space is missing the path is empty, and it is still recorded and answered.
    const size_t start = request.find(' ');
    const size_t end = start == std::string::npos ? start : request.find(' ', start + 1);
    const std::string path = end == std::string::npos ? "" : request.substr(start + 1, end - start - 1);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // Recorded before the answer is written, so a test that has its reply already finds the path
      // in Requests().
      requests_.push_back(path);
    }
    // Runs on the serving thread, so a stalling answer holds up later connections. The socket is
    // closed here afterwards, not by the answer.
    answer_(client, path, stop_);
    ::close(client);
  }
}
