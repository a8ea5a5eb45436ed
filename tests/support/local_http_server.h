#pragma once
// A small HTTP server on the loopback interface for tests. Each connection
// gets the answer the test gives: a table of pages (404 for any other
// path), or a function that writes to the client's socket itself.
#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class LocalHttpServer {
 public:
  // Writes the reply for `path` to `client`; `stop` is set when the test
  // ends, so an answer that stalls on purpose knows when to give up.
  using Answer = std::function<void(int client, const std::string& path, const std::atomic<bool>& stop)>;

  explicit LocalHttpServer(Answer answer);
  explicit LocalHttpServer(std::map<std::string, std::string> pages);
  ~LocalHttpServer();
  LocalHttpServer(const LocalHttpServer&) = delete;
  LocalHttpServer& operator=(const LocalHttpServer&) = delete;

  // "http://127.0.0.1:port", and an address on it.
  std::string Address() const;
  std::string Url(const std::string& path) const { return Address() + path; }
  // The paths asked for, in order.
  std::vector<std::string> Requests();

  // Writes all of `text` to the client (a closed client is no error).
  static void Send(int client, const std::string& text);
  // A whole reply: status line, length, body.
  static std::string Reply(const std::string& status, const std::string& type, const std::string& body);

 private:
  void Serve();

  Answer answer_;
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::vector<std::string> requests_;
  std::thread thread_;
};
