// The picture download through libcurl against a small HTTP server of the
// test's own on the loopback address.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>

#include "platform/core/errors.h"
#include "platform/graphics/codecs.h"
#include "platform/graphics/picture_io.h"
#include "platform/qt/qt_services.h"
#include "tests/support/local_http_server.h"
#include "tests/support/photos.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The handler runs later, once per request, so the lambda copies type, body and status instead of
// referring to arguments that are gone by then. It gives the same reply whatever the request asks
// for.
LocalHttpServer::Answer Answer(const std::string& type, const Bytes& body, const std::string& status = "200 OK") {
  return [=](int client, const std::string&, const std::atomic<bool>&) {
    LocalHttpServer::Send(client, LocalHttpServer::Reply(status, type, std::string(body.begin(), body.end())));
  };
}

// Turns a thrown std::exception into its text, so a test can check the wording. An empty result
// means nothing was thrown, and then every search for a phrase in it fails the test. Anything not
// derived from std::exception passes through.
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
  // x reaches 8 and y reaches 6, so the channels peak at 160 and 180 and stay within a byte. Each
  // pixel has its own colour, so swapped rows or columns would not compare equal.
  const TBitmap picture = MakeBitmap(9, 7, [](int x, int y) { return RGB(x * 20, y * 30, 90); });
  const Bytes png = EncodePNG(picture);
  LocalHttpServer server(Answer("image/png", png));
  CurlHttp http;
  const Bytes body = http.Get(server.Url("/photo.png"), HttpLimits{});
  EXPECT_EQ(body, png);
  EXPECT_TRUE(DownloadedPicture(body, "photo.png").SamePixels(picture));
}

TEST(Download, AnHtmlPageIsNoPicture) {
  const std::string page = "<!DOCTYPE html>\n<html><body>Moved</body></html>\n";
  LocalHttpServer server(Answer("text/html", Bytes(page.begin(), page.end())));
  CurlHttp http;
  // Get stands outside ErrorOf: the transfer has to succeed, and only the decoding may refuse the
  // page, even though both names end in .jpg.
  const Bytes body = http.Get(server.Url("/photo.jpg"), HttpLimits{});
  EXPECT_EQ(ErrorOf([&] { DownloadedPicture(body, "photo.jpg"); }), "Unrecognized file format!");
}

TEST(Download, AnErrorStatusFailsNamingTheAddress) {
  // The reply carries a body of 100 bytes, so the failure has to come from the status and not from
  // an empty answer.
  LocalHttpServer server(Answer("text/html", Bytes(100, 'x'), "404 Not Found"));
  CurlHttp http;
  const std::string error = ErrorOf([&] { http.Get(server.Url("/gone.png"), HttpLimits{}); });
  EXPECT_NE(error.find("/gone.png"), std::string::npos) << error;
  EXPECT_NE(error.find("404"), std::string::npos) << error;
}

TEST(Download, AStalledServerEndsTheTransferAfterTheStallLimit) {
  LocalHttpServer server([](int client, const std::string&, const std::atomic<bool>& stop) {
    // Promises 100,000 bytes and delivers two, so the transfer cannot complete by itself.
    LocalHttpServer::Send(client, "HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\nBM");
    // Nothing more, until the client gives up or the test ends.
    while (!stop) {
      // Waiting in slices of 20 ms lets the loop notice stop soon. A readable socket holds either
      // leftover request bytes, which are dropped one at a time, or the client's hang-up, where
      // recv gives 0 or less.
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

// Sends a header and then one byte every 100 ms, as long as the client reads.
static void Drip(int client, const std::string&, const std::atomic<bool>& stop) {
  LocalHttpServer::Send(client, "HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\nBM");
  for (int i = 0; i < 1000 && !stop; ++i) {
    pollfd p{client, POLLIN, 0};
    char c;
    // The poll above all sets the pace: with nothing to read it lasts the full 100 ms. At most
    // 1,000 further bytes go out, far short of the 100,000 declared, so a client never sees the
    // body end normally.
    if (poll(&p, 1, 100) > 0 && recv(client, &c, 1, 0) <= 0) return;
    // Without MSG_NOSIGNAL, writing to a connection the client has closed would raise SIGPIPE and
    // kill the test process; with it, send just returns -1.
    if (send(client, "x", 1, MSG_NOSIGNAL) < 0) return;
  }
}

TEST(Download, ADrippingServerEndsAtTheTimeLimit) {
  LocalHttpServer server(Drip);
  CurlHttp http;
  HttpLimits limits;
  limits.StallSeconds = 1;  // never reached: a byte comes every tenth of a second
  // Longer than the stall limit on purpose: if the drip counted as a stall, the transfer would end
  // first with the other message.
  limits.TimeoutSeconds = 2;
  const auto start = std::chrono::steady_clock::now();
  const std::string error = ErrorOf([&] { http.Get(server.Url("/drip.bmp"), limits); });
  const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_NE(error.find("did not end within 2 seconds"), std::string::npos) << error;
  EXPECT_LT(seconds, 10.0);
}

TEST(Download, KeepGoingIsAskedWhileItWaitsAndEndsTheTransfer) {
  LocalHttpServer server(Drip);
  CurlHttp http;
  HttpLimits limits;
  int asked = 0;
  std::vector<std::chrono::steady_clock::time_point> when;
  limits.KeepGoing = [&] {
    when.push_back(std::chrono::steady_clock::now());
    // True for the first 19 calls, false on the 20th. The count checked below also shows that
    // nothing asks again after a refusal.
    return ++asked < 20;
  };
  EXPECT_THROW(http.Get(server.Url("/drip.bmp"), limits), EHttpCancelled);
  EXPECT_EQ(asked, 20);
  // Asked again well within a second each time, so a window stays alive.
  for (size_t i = 1; i < when.size(); ++i)
    EXPECT_LT(std::chrono::duration<double>(when[i] - when[i - 1]).count(), 0.5) << i;
  // A transfer KeepGoing lets run comes whole.
  const Bytes png = EncodePNG(MakeBitmap(3, 2, [](int x, int) { return RGB(x * 50, 0, 0); }));
  LocalHttpServer good(Answer("image/png", png));
  // The earlier callback has to be replaced before limits is reused: its counter stands at 20, so
  // it would refuse at once.
  limits.KeepGoing = [] { return true; };
  EXPECT_EQ(http.Get(good.Url("/p.png"), limits), png);
}

TEST(Download, AnAnswerBeyondTheSizeCapIsRefused) {
  HttpLimits limits;
  // 65,536, the figure the error message is expected to name.
  limits.MaxBytes = 64 << 10;
  const struct {
    const char* what;
    LocalHttpServer::Answer answer;
  } cases[] = {
      {"declared",
       [](int client, const std::string&, const std::atomic<bool>&) {
         // Only two bytes of body are sent, so the refusal has to rest on the declared length.
         LocalHttpServer::Send(client, "HTTP/1.1 200 OK\r\nContent-Length: 300000000\r\n\r\nBM");
       }},
      {"streamed without a length",
       [](int client, const std::string&, const std::atomic<bool>& stop) {
         // With no length given, the client can only count what arrives. Eight blocks of 8,192
         // bytes make exactly 65,536, so the ninth goes over the cap.
         LocalHttpServer::Send(client, "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n");
         const std::string block(8192, 'B');
         for (int i = 0; i < 1000 && !stop; ++i)
           if (send(client, block.data(), block.size(), MSG_NOSIGNAL) < 0) return;
       }},
  };
  for (const auto& c : cases) {
    LocalHttpServer server(c.answer);
    CurlHttp http;
    const std::string error = ErrorOf([&] { http.Get(server.Url("/huge.bmp"), limits); });
    EXPECT_NE(error.find("larger than 65536 bytes"), std::string::npos) << c.what << ": " << error;
  }
}

// The update check wants the first bytes of the version file only; a long
// file was refused as too large.
TEST(Download, AskedForItsFirstBytesOnlyALongAnswerGivesThem) {
  // 10,005 bytes in all; the first ten are "3.31", the newline and five dashes.
  const std::string text = "3.31\n" + std::string(10000, '-');
  const struct {
    const char* what;
    LocalHttpServer::Answer answer;
  } cases[] = {
      {"declared",
       [&](int client, const std::string&, const std::atomic<bool>&) {
         LocalHttpServer::Send(client, LocalHttpServer::Reply("200 OK", "text/plain", text));
       }},
      {"streamed without a length",
       [&](int client, const std::string&, const std::atomic<bool>&) {
         LocalHttpServer::Send(client, "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + text);
       }},
  };
  for (const auto& c : cases) {
    LocalHttpServer server(c.answer);
    CurlHttp http;
    HttpLimits limits;
    limits.MaxBytes = 10;
    limits.FirstBytesOnly = true;
    EXPECT_EQ(http.Get(server.Url("/currentversion.txt"), limits), Bytes(text.begin(), text.begin() + 10)) << c.what;
    // Same server, same cap: the flag alone decides between a shortened result and an error.
    limits.FirstBytesOnly = false;
    EXPECT_NE(ErrorOf([&] { http.Get(server.Url("/currentversion.txt"), limits); }).find("larger than 10 bytes"),
              std::string::npos)
        << c.what;
  }
}

// The window must stay alive while a slow site is awaited.
TEST(Download, TheWaitCallbackRunsWhileTheAnswerIsAwaited) {
  LocalHttpServer server([](int client, const std::string&, const std::atomic<bool>& stop) {
    // Polling no descriptors is a plain sleep, so the answer is held back for about 300 ms, or
    // less once stop is set.
    for (int i = 0; i < 15 && !stop; ++i) poll(nullptr, 0, 20);
    LocalHttpServer::Send(client, LocalHttpServer::Reply("200 OK", "text/plain", "3.31"));
  });
  CurlHttp http;
  HttpLimits limits;
  int turns = 0;
  limits.KeepGoing = [&] {
    ++turns;
    return true;
  };
  EXPECT_EQ(http.Get(server.Url("/currentversion.txt"), limits), (Bytes{'3', '.', '3', '1'}));
  EXPECT_GE(turns, 5);

  // A failure inside the callback ends the transfer and reaches the caller.
  limits.KeepGoing = []() -> bool { throw std::runtime_error("closing"); };
  // The whole text is compared, so the callback's own message has to arrive without anything
  // added.
  EXPECT_EQ(ErrorOf([&] { http.Get(server.Url("/currentversion.txt"), limits); }), "closing");
}

TEST(Download, OnlyHttpAndHttpsAddressesGoOut) {
  CurlHttp http;
  // No server runs here, and a failed connection would not carry the expected wording. The last
  // entry has no scheme at all, a case where libcurl by itself would guess one.
  for (const char* url : {"file:///etc/passwd", "ftp://127.0.0.1/photo.png", "gopher://x", "photo.png"}) {
    const std::string error = ErrorOf([&] { http.Get(url, HttpLimits{}); });
    EXPECT_NE(error.find("only http and https"), std::string::npos) << url << ": " << error;
  }
}
