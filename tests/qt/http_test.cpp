// The picture download through libcurl against a small HTTP server of the
// test's own on the loopback address.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "app/picture_io.h"
#include "platform/core/errors.h"
#include "platform/graphics/codecs.h"
#include "platform/qt/qt_services.h"
#include "tests/support/photos.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Answers one connection at a time with `answer`, which writes to the
// client's socket; stops when the test ends.
class LocalServer {
 public:
  explicit LocalServer(std::function<void(int client, const std::atomic<bool>& stop)> answer)
      : answer_(std::move(answer)) {
    listener_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    listen(listener_, 4);
    socklen_t length = sizeof address;
    getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { Serve(); });
  }
  ~LocalServer() {
    stop_ = true;
    shutdown(listener_, SHUT_RDWR);
    close(listener_);
    thread_.join();
  }
  std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

 private:
  void Serve() {
    while (!stop_) {
      pollfd p{listener_, POLLIN, 0};
      if (poll(&p, 1, 50) <= 0) continue;
      const int client = accept(listener_, nullptr, nullptr);
      if (client < 0) continue;
      std::string request;
      char buffer[1024];
      while (request.find("\r\n\r\n") == std::string::npos) {
        const ssize_t n = recv(client, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        request.append(buffer, static_cast<size_t>(n));
      }
      answer_(client, stop_);
      close(client);
    }
  }

  std::function<void(int, const std::atomic<bool>&)> answer_;
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

void Send(int client, const std::string& text) { send(client, text.data(), text.size(), MSG_NOSIGNAL); }

std::function<void(int, const std::atomic<bool>&)> Answer(const std::string& type, const Bytes& body,
                                                         const std::string& status = "200 OK") {
  return [=](int client, const std::atomic<bool>&) {
    Send(client, "HTTP/1.1 " + status + "\r\nContent-Type: " + type + "\r\nContent-Length: " +
                     std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n");
    Send(client, std::string(body.begin(), body.end()));
  };
}

std::string ErrorOf(const std::function<void()>& fn) {
  try {
    fn();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "";
}

}  // namespace

TEST(Download, APictureComesWholeAndDecodes) {
  const TBitmap picture = MakeBitmap(9, 7, [](int x, int y) { return RGB(x * 20, y * 30, 90); });
  const Bytes png = EncodePNG(picture);
  LocalServer server(Answer("image/png", png));
  CurlHttp http;
  const Bytes body = http.Get(server.Url("/photo.png"), HttpLimits{});
  EXPECT_EQ(body, png);
  EXPECT_TRUE(DownloadedPicture(body, "photo.png").SamePixels(picture));
}

TEST(Download, AnHtmlPageIsNoPicture) {
  const std::string page = "<!DOCTYPE html>\n<html><body>Moved</body></html>\n";
  LocalServer server(Answer("text/html", Bytes(page.begin(), page.end())));
  CurlHttp http;
  const Bytes body = http.Get(server.Url("/photo.jpg"), HttpLimits{});
  EXPECT_EQ(ErrorOf([&] { DownloadedPicture(body, "photo.jpg"); }), "Unrecognized file format!");
}

TEST(Download, AnErrorStatusFailsNamingTheAddress) {
  LocalServer server(Answer("text/html", Bytes(100, 'x'), "404 Not Found"));
  CurlHttp http;
  const std::string error = ErrorOf([&] { http.Get(server.Url("/gone.png"), HttpLimits{}); });
  EXPECT_NE(error.find("/gone.png"), std::string::npos) << error;
  EXPECT_NE(error.find("404"), std::string::npos) << error;
}

TEST(Download, AStalledServerEndsTheTransferAfterTheStallLimit) {
  LocalServer server([](int client, const std::atomic<bool>& stop) {
    Send(client, "HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\nBM");
    // Nothing more, until the client gives up or the test ends.
    while (!stop) {
      pollfd p{client, POLLIN, 0};
      char c;
      if (poll(&p, 1, 20) > 0 && recv(client, &c, 1, 0) <= 0) return;
    }
  });
  CurlHttp http;
  HttpLimits limits;
  limits.StallSeconds = 1;
  const auto start = std::chrono::steady_clock::now();
  const std::string error = ErrorOf([&] { http.Get(server.Url("/slow.bmp"), limits); });
  const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_NE(error.find("stopped answering"), std::string::npos) << error;
  EXPECT_LT(seconds, 10.0);
}

TEST(Download, AnAnswerBeyondTheSizeCapIsRefused) {
  const HttpLimits limits{.MaxBytes = 64 << 10};
  const struct {
    const char* what;
    std::function<void(int, const std::atomic<bool>&)> answer;
  } cases[] = {
      {"declared", [](int client, const std::atomic<bool>&) {
         Send(client, "HTTP/1.1 200 OK\r\nContent-Length: 300000000\r\n\r\nBM");
       }},
      {"streamed without a length", [](int client, const std::atomic<bool>& stop) {
         Send(client, "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n");
         const std::string block(8192, 'B');
         for (int i = 0; i < 1000 && !stop; ++i)
           if (send(client, block.data(), block.size(), MSG_NOSIGNAL) < 0) return;
       }},
  };
  for (const auto& c : cases) {
    LocalServer server(c.answer);
    CurlHttp http;
    const std::string error = ErrorOf([&] { http.Get(server.Url("/huge.bmp"), limits); });
    EXPECT_NE(error.find("larger than 65536 bytes"), std::string::npos) << c.what << ": " << error;
  }
}

TEST(Download, OnlyHttpAndHttpsAddressesGoOut) {
  CurlHttp http;
  for (const char* url : {"file:///etc/passwd", "ftp://127.0.0.1/photo.png", "gopher://x", "photo.png"}) {
    const std::string error = ErrorOf([&] { http.Get(url, HttpLimits{}); });
    EXPECT_NE(error.find("only http and https"), std::string::npos) << url << ": " << error;
  }
}
