/*
 * Downloads one web address into memory with libcurl, blocking the caller until the transfer ends,
 * fails or is cancelled. Get sets up the handle, Perform drives it, and Collect receives each
 * block into a Download on Get's stack. Collect can only stop a transfer by making it fail, so it
 * leaves its reason in the Download's flags, and Get reads those before libcurl's own code. Every
 * other failure leaves Get as an exception carrying a failure kind and a short detail such as the
 * host or status.
 */
#include <curl/curl.h>

#include <chrono>
#include <functional>
#include <mutex>

#include "platform/core/errors.h"
#include "platform/qt/qt_services.h"

namespace {

struct Download {
  std::vector<uint8_t> body;
  int64_t limit = 0;
  bool firstBytesOnly = false;
  // At most one of these two flags is set, and either means Collect itself stopped the transfer:
  // tooLarge is a failure, enough a success.
  bool tooLarge = false;
  bool enough = false;
};

size_t Collect(char* data, size_t size, size_t count, void* user) {
  auto* d = static_cast<Download*>(user);
  const size_t n = size * count;
  // A body of exactly the limit still passes. With a limit of 10, 8 bytes held and 5 arriving, 13
  // is over: firstBytesOnly takes 2 more and ends at 10, otherwise the download fails.
  if (static_cast<int64_t>(d->body.size() + n) > d->limit) {
    if (d->firstBytesOnly) {
      d->body.insert(d->body.end(), data, data + (d->limit - static_cast<int64_t>(d->body.size())));
      d->enough = true;
    } else {
      d->tooLarge = true;
    }
    return 0;  // aborts the transfer
  }
  d->body.insert(d->body.end(), data, data + n);
  return n;
}

// The transfer, handing the caller's KeepGoing a turn every few
// milliseconds while nothing comes; its no ends it (`cancelled`).
CURLcode Perform(CURL* curl, const HttpLimits& limits, bool& cancelled) {
  if (!limits.KeepGoing) return curl_easy_perform(curl);
  CURLM* multi = curl_multi_init();
  if (!multi) return CURLE_OUT_OF_MEMORY;
  curl_multi_add_handle(multi, curl);
  // Its destructor runs on every way out, also when KeepGoing throws, so the easy handle is
  // detached before Get cleans it up.
  struct Release {
    CURLM* multi;
    CURL* curl;
    ~Release() {
      curl_multi_remove_handle(multi, curl);
      curl_multi_cleanup(multi);
    }
  } release{multi, curl};
  CURLcode result = CURLE_OK;
  for (int running = 1; running;) {
    if (curl_multi_perform(multi, &running) != CURLM_OK) return CURLE_RECV_ERROR;
    if (running) {
      // Waits at most 20 milliseconds, less when data comes, so KeepGoing is asked after every
      // round of an unfinished transfer.
      curl_multi_wait(multi, nullptr, 0, 20, nullptr);
      if (!limits.KeepGoing()) {
        cancelled = true;
        return CURLE_ABORTED_BY_CALLBACK;
      }
    }
  }
  // curl_multi_perform reports only on the multi handle; the transfer's own result comes as a
  // message.
  int left = 0;
  while (CURLMsg* message = curl_multi_info_read(multi, &left))
    if (message->msg == CURLMSG_DONE && message->easy_handle == curl) result = message->data.result;
  return result;
}

// The host part of an http or https address.
std::string HostOf(const std::string& url) {
  const size_t scheme = url.find("://");
  size_t start = scheme == std::string::npos ? 0 : scheme + 3;
  const size_t end = url.find_first_of("/?#", start);
  std::string authority = url.substr(start, end == std::string::npos ? std::string::npos : end - start);
  // Drops a user name and password: "user:pw@host:81" becomes "host:81", and the port goes below.
  if (const size_t at = authority.rfind('@'); at != std::string::npos) authority.erase(0, at + 1);
  // An IPv6 host has colons of its own, so it is cut after its bracket: "[::1]:80" gives "[::1]".
  if (!authority.empty() && authority[0] == '[') return authority.substr(0, authority.find(']') + 1);
  return authority.substr(0, authority.find(':'));
}

}  // namespace

std::vector<uint8_t> CurlHttp::Get(const std::string& url, const HttpLimits& limits) {
  if (!HttpAddressAllowed(url))
    throw EHttpFailed("Get " + url + ": only http and https addresses are allowed", HttpFailure::Other,
                      "only http and https");
  static std::once_flag init;
  std::call_once(init, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  CURL* curl = curl_easy_init();
  if (!curl)
    throw EHttpFailed("Get " + url + ": the transfer could not start", HttpFailure::Other,
                      curl_easy_strerror(CURLE_FAILED_INIT));
  Download d;
  d.limit = limits.MaxBytes;
  d.firstBytesOnly = limits.FirstBytesOnly;
  // Stays empty when libcurl has no details to give; the reason then falls back to the code's
  // general text.
  char error[CURL_ERROR_SIZE] = "";
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
#if LIBCURL_VERSION_NUM >= 0x075500
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
#else
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS, CURLPROTO_HTTP | CURLPROTO_HTTPS);
  curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS, CURLPROTO_HTTP | CURLPROTO_HTTPS);
#endif
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, static_cast<long>(limits.ConnectTimeoutSeconds));
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, static_cast<long>(limits.TimeoutSeconds));
  // Below one byte a second for the stall limit counts as stalled.
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, static_cast<long>(limits.StallSeconds));
  // libcurl refuses a larger announced size at once, which would defeat a request for the first
  // bytes only. Collect still counts what arrives, for answers that announce no size.
  if (!limits.FirstBytesOnly)
    curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits.MaxBytes));
  // A status of 400 or above becomes an error, so an error page is not returned as the body.
  curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Collect);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &d);
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error);
  const auto start = std::chrono::steady_clock::now();
  bool cancelled = false;
  CURLcode code = CURLE_OK;
  try {
    code = Perform(curl, limits, cancelled);
  } catch (...) {
    // KeepGoing may throw, and nothing else owns the handle.
    curl_easy_cleanup(curl);
    throw;
  }
  long status = 0;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  curl_easy_cleanup(curl);
  // Must come before the code is looked at: Collect's stop shows there as a write error.
  if (d.enough) return d.body;
  const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const std::string reason = error[0] ? std::string(error) : std::string(curl_easy_strerror(code));
  if (cancelled) throw EHttpCancelled("Get " + url + ": cancelled");
  const std::string host = HostOf(url);
  if (d.tooLarge || code == CURLE_FILESIZE_EXCEEDED)
    throw EHttpFailed("Get " + url + ": the answer is larger than " + std::to_string(limits.MaxBytes) + " bytes",
                      HttpFailure::Other, curl_easy_strerror(CURLE_FILESIZE_EXCEEDED));
  // libcurl's clock and ours differ by a few milliseconds either way.
  if (code == CURLE_OPERATION_TIMEDOUT && limits.TimeoutSeconds > 0 && seconds + 0.5 >= limits.TimeoutSeconds)
    throw EHttpFailed("Get " + url + ": the download did not end within " + std::to_string(limits.TimeoutSeconds) +
                          " seconds (" + reason + ")",
                      HttpFailure::TimedOut, host);
  // The same code also covers the connect and stall limits. With a TimeoutSeconds of 30, a timeout
  // at 29.6 seconds was reported above, and one at 12 seconds comes here.
  if (code == CURLE_OPERATION_TIMEDOUT)
    throw EHttpFailed("Get " + url + ": the server stopped answering (" + reason + ")", HttpFailure::TimedOut, host);
  if (code == CURLE_COULDNT_RESOLVE_HOST)
    throw EHttpFailed("Get " + url + ": " + reason, HttpFailure::UnknownHost, host);
  if (code == CURLE_COULDNT_CONNECT) throw EHttpFailed("Get " + url + ": " + reason, HttpFailure::NoConnection, host);
  if (code == CURLE_HTTP_RETURNED_ERROR && status > 0)
    throw EHttpFailed("Get " + url + ": " + reason, HttpFailure::ServerError, std::to_string(status));
  if (code != CURLE_OK) throw EHttpFailed("Get " + url + ": " + reason, HttpFailure::Other, curl_easy_strerror(code));
  return d.body;
}
