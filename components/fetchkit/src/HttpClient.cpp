// libfetchkit: the framework's HTTP client over libcurl.
//
// One client runs one transfer at a time on the calling thread. The transfer is driven through a
// curl multi handle so that the client can enforce its own idle time-outs and stop promptly when
// the progress callback asks for it. Peer certificates and host names are always verified.
#include <curl/curl.h>
#include <kuvo4/kuvo4.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <map>
#include <mutex>
#include <string>

using namespace KUVO;

namespace {

typedef std::chrono::steady_clock Clock;

// Interval of the progress reports of a transfer that makes no progress.
const int kRepeatMs = 100;

std::once_flag g_curlInit;
bool g_curlOk = false;

bool InitCurl() {
  std::call_once(g_curlInit, [] { g_curlOk = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; });
  return g_curlOk;
}

HttpError MapCurlError(CURLcode rc) {
  switch (rc) {
    case CURLE_OK:
      return ERR_NONE;
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT:
    case CURLE_TOO_MANY_REDIRECTS:
      return ERR_URL;
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
      return ERR_CONNECT;
    case CURLE_OPERATION_TIMEDOUT:
      return ERR_TIMEOUT;
    case CURLE_SEND_ERROR:
    case CURLE_READ_ERROR:
      return ERR_SEND;
    case CURLE_RECV_ERROR:
    case CURLE_PARTIAL_FILE:
    case CURLE_GOT_NOTHING:
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
    case CURLE_BAD_CONTENT_ENCODING:
    case CURLE_HTTP_RETURNED_ERROR:
      return ERR_RECV;
    case CURLE_WRITE_ERROR:
      return ERR_FILE;
    case CURLE_ABORTED_BY_CALLBACK:
      return ERR_CANCEL;
    case CURLE_FAILED_INIT:
    case CURLE_OUT_OF_MEMORY:
      return ERR_INIT;
    default:
      return ERR_UNKNOWN;
  }
}

// Where the bytes of one transfer go: a memory buffer or a file.
struct Sink {
  std::string* mem = nullptr;
  FILE* file = nullptr;
  bool tooBig = false;
  bool writeFailed = false;
};

size_t WriteCb(char* data, size_t size, size_t n, void* user) {
  Sink* sink = static_cast<Sink*>(user);
  size_t len = size * n;
  if (sink->mem) {
    // The body is handed over as one string whose length is an int.
    if (sink->mem->size() + len > (size_t)INT_MAX - 1) {
      sink->tooBig = true;
      return 0;
    }
    sink->mem->append(data, len);
    return len;
  }
  if (sink->file) {
    if (fwrite(data, 1, len, sink->file) != len) {
      sink->writeFailed = true;
      return 0;
    }
    return len;
  }
  return len;
}

int PrereqCb(void* user, char*, char*, int, int) {
  // Connected (new or reused connection): the idle clocks start now.
  static_cast<std::atomic<bool>*>(user)->store(true);
  return CURL_PREREQFUNC_OK;
}

class HttpClient : public TObjRefImpl<IHttpClient> {
 public:
  HttpClient() {
    if (InitCurl()) {
      m_easy = curl_easy_init();
      m_multi = curl_multi_init();
    }
    if (m_easy) SetFixedOptions(m_easy);
  }

  ~HttpClient() override {
    if (m_multi) curl_multi_cleanup(m_multi);
    if (m_easy) curl_easy_cleanup(m_easy);
    if (m_callback) m_callback->Release();
  }

  void SetHeader(const char* key, const char* value) override {
    if (!key || !*key || strpbrk(key, ":\r\n")) return;
    std::string v = value ? value : "";
    // A header line cannot carry line breaks: they would smuggle extra headers in.
    if (v.find_first_of("\r\n") != std::string::npos) return;
    std::lock_guard<std::mutex> guard(m_lock);
    if (v.empty())
      m_headers.erase(key);
    else
      m_headers[key] = v;
  }

  // The callback is counted while the client holds it.
  void SetDownloadCallback(IHttpCallback* pCallback) override {
    if (pCallback) pCallback->AddRef();
    IHttpCallback* old;
    {
      std::lock_guard<std::mutex> guard(m_lock);
      old = m_callback;
      m_callback = pCallback;
    }
    if (old) old->Release();
  }

  int DownloadFile(const char* url, const char* path) override {
    // One transfer at a time; a call made from inside a transfer's callback is refused.
    std::unique_lock<std::mutex> busy(m_transfer, std::try_to_lock);
    if (!busy.owns_lock()) return 0;
    if (!path || !*path) return Fail(ERR_FILE);
    // The download goes to a file of its own beside the target, which replaces the target only
    // once everything arrived: a failed download leaves an existing file untouched.
    std::string tmp = std::string(path) + ".XXXXXX";
    int fd = mkstemp(&tmp[0]);
    if (fd < 0) return Fail(ERR_FILE);
    FILE* f = fdopen(fd, "wb");
    if (!f) {
      close(fd);
      unlink(tmp.c_str());
      return Fail(ERR_FILE);
    }
    Sink sink;
    sink.file = f;
    int ok = Perform(url, REQ_GET, nullptr, nullptr, sink, true);
    if (fclose(f) != 0 && ok) ok = Fail(ERR_FILE);
    if (ok && rename(tmp.c_str(), path) != 0) ok = Fail(ERR_FILE);
    if (!ok) unlink(tmp.c_str());
    return ok;
  }

  HttpError GetErrorCode() const override { return m_error.load(); }

  int Request(IStringA* result, const char* url, RequestType type, const char* body, const char* contentType) override {
    std::unique_lock<std::mutex> busy(m_transfer, std::try_to_lock);
    if (!busy.owns_lock()) {
      if (result) result->Empty();
      return 0;
    }
    std::string data;
    Sink sink;
    sink.mem = &data;
    int ok = Perform(url, type, body, contentType, sink, false);
    if (result) {
      if (ok)
        result->Assign2(data.data(), (int)data.size());
      else
        result->Empty();
    }
    return ok;
  }

  void ClearHeaders() override {
    std::lock_guard<std::mutex> guard(m_lock);
    m_headers.clear();
  }

  void SetTimeout(int connTimeout, int sendTimeout, int recvTimeout) override {
    std::lock_guard<std::mutex> guard(m_lock);
    m_connTimeout = connTimeout;
    m_sendTimeout = sendTimeout;
    m_recvTimeout = recvTimeout;
  }

  int GetHttpCode() const override { return m_httpCode.load(); }

 private:
  int Fail(HttpError err) {
    m_error.store(err);
    return 0;
  }

  // The options every transfer shares, set once for the handle's life.
  void SetFixedOptions(CURL* h) {
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(h, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, WriteCb);
    curl_easy_setopt(h, CURLOPT_PREREQFUNCTION, PrereqCb);
    curl_easy_setopt(h, CURLOPT_PREREQDATA, &m_connected);
  }

  // Reports progress; FALSE when the callback asks to stop.
  BOOL Report(IHttpCallback* cb, DownloadState state, curl_off_t total, curl_off_t now) {
    if (!cb) return TRUE;
    return cb->OnDownloadCallback(state, (unsigned long)(total < 0 ? 0 : total), (unsigned long)(now < 0 ? 0 : now));
  }

  int Perform(const char* url, RequestType type, const char* body, const char* contentType, Sink& sink,
              bool failOnHttpError) {
    m_httpCode.store(0);
    if (!m_easy || !m_multi) return Fail(ERR_INIT);
    if (!url || !*url) return Fail(ERR_URL);

    // A snapshot of the settings: the transfer does not see changes made while it runs.
    std::map<std::string, std::string> headers;
    IHttpCallback* cb;
    int connTimeout, sendTimeout, recvTimeout;
    {
      std::lock_guard<std::mutex> guard(m_lock);
      headers = m_headers;
      cb = m_callback;
      if (cb) cb->AddRef();
      connTimeout = m_connTimeout;
      sendTimeout = m_sendTimeout;
      recvTimeout = m_recvTimeout;
    }

    // Only what changes between transfers is set here (the rest is fixed): every option a
    // transfer may set is set by every transfer, so nothing carries over from the previous one.
    CURL* h = m_easy;
    curl_easy_setopt(h, CURLOPT_URL, url);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &sink);
    std::atomic<bool>& connected = m_connected;
    connected.store(false);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, connTimeout > 0 ? (long)connTimeout : 0L);
    if (type == REQ_GET) {
      curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
    } else {
      size_t len = body ? strlen(body) : 0;
      curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, (curl_off_t)len);
      curl_easy_setopt(h, CURLOPT_COPYPOSTFIELDS, body ? body : "");
    }
    struct curl_slist* list = nullptr;
    bool listOk = true;
    for (auto& kv : headers) {
      std::string line = kv.first + ": " + kv.second;
      struct curl_slist* next = curl_slist_append(list, line.c_str());
      if (!next) {
        listOk = false;
        break;
      }
      list = next;
    }
    if (listOk && contentType && *contentType && !strpbrk(contentType, "\r\n")) {
      std::string line = std::string("Content-Type: ") + contentType;
      struct curl_slist* next = curl_slist_append(list, line.c_str());
      if (next)
        list = next;
      else
        listOk = false;
    }
    if (!listOk) {
      curl_slist_free_all(list);
      if (cb) cb->Release();
      return Fail(ERR_INIT);
    }
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, list);

    HttpError err = ERR_NONE;
    bool stopped = false;
    if (!Report(cb, DS_CONNECT, 0, 0)) {
      err = ERR_CANCEL;
      stopped = true;
    }

    CURLcode rc = CURLE_OK;
    if (!stopped) {
      curl_multi_add_handle(m_multi, h);
      curl_off_t lastDown = -1, lastUp = -1;
      Clock::time_point idleSince = Clock::now();
      Clock::time_point lastReport = idleSince;
      bool wasConnected = false;
      for (;;) {
        int running = 0;
        CURLMcode mc = curl_multi_perform(m_multi, &running);
        if (mc != CURLM_OK) {
          err = ERR_UNKNOWN;
          break;
        }
        if (!running) {
          int left = 0;
          CURLMsg* msg;
          while ((msg = curl_multi_info_read(m_multi, &left)))
            if (msg->msg == CURLMSG_DONE && msg->easy_handle == h) rc = msg->data.result;
          err = MapCurlError(rc);
          break;
        }
        curl_off_t down = 0, up = 0, downTotal = -1, upTotal = 0;
        curl_easy_getinfo(h, CURLINFO_SIZE_DOWNLOAD_T, &down);
        curl_easy_getinfo(h, CURLINFO_SIZE_UPLOAD_T, &up);
        curl_easy_getinfo(h, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &downTotal);
        curl_easy_getinfo(h, CURLINFO_CONTENT_LENGTH_UPLOAD_T, &upTotal);
        Clock::time_point now = Clock::now();
        if (connected.load() && !wasConnected) {
          wasConnected = true;
          idleSince = now;
        }
        bool report = false;
        if (down != lastDown || up != lastUp) {
          idleSince = now;
          report = down != lastDown && down > 0;
          lastDown = down;
          lastUp = up;
        }
        // A stalled transfer repeats its last figures now and then, so that the callback can stop
        // it without waiting for data or a time-out.
        if (!report && now - lastReport >= std::chrono::milliseconds(kRepeatMs)) report = true;
        if (report) {
          lastReport = now;
          if (!Report(cb, down > 0 ? DS_DOWNLOADING : DS_CONNECT, downTotal, down)) {
            err = ERR_CANCEL;
            break;
          }
        }
        if (wasConnected) {
          // Sending while the request body is not out yet, receiving afterwards.
          bool sending = upTotal > 0 && up < upTotal;
          int limit = sending ? sendTimeout : recvTimeout;
          if (limit > 0 && now - idleSince >= std::chrono::milliseconds(limit)) {
            err = ERR_TIMEOUT;
            break;
          }
        }
        curl_multi_poll(m_multi, nullptr, 0, 20, nullptr);
      }
      long code = 0;
      curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &code);
      m_httpCode.store((int)code);
      curl_multi_remove_handle(m_multi, h);
    }
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, nullptr);
    curl_slist_free_all(list);

    if (err == ERR_NONE && sink.writeFailed) err = ERR_FILE;
    if (err == ERR_FILE && sink.tooBig) err = ERR_RECV;
    if (err == ERR_NONE && failOnHttpError && m_httpCode.load() >= 400) err = ERR_RECV;
    if (err == ERR_NONE) {
      curl_off_t down = 0;
      curl_easy_getinfo(h, CURLINFO_SIZE_DOWNLOAD_T, &down);
      Report(cb, DS_FINISHED, down, down);
    } else {
      Report(cb, err == ERR_CANCEL ? DS_CANCELED : DS_FAILED, 0, 0);
    }
    if (cb) cb->Release();
    m_error.store(err);
    return err == ERR_NONE ? 1 : 0;
  }

  CURL* m_easy = nullptr;
  CURLM* m_multi = nullptr;
  std::atomic<bool> m_connected{false};  // set by the transfer's connection callback
  std::mutex m_lock;                     // settings
  std::mutex m_transfer;                 // one transfer at a time
  std::map<std::string, std::string> m_headers;
  IHttpCallback* m_callback = nullptr;
  int m_connTimeout = 0;
  int m_sendTimeout = 0;
  int m_recvTimeout = 0;
  std::atomic<int> m_httpCode{0};
  std::atomic<HttpError> m_error{ERR_NONE};
};

}  // namespace

extern "C" __attribute__((visibility("default"))) BOOL SCreateInstance(IObjRef** ppObj) {
  if (!ppObj) return FALSE;
  *ppObj = nullptr;
  if (!InitCurl()) return FALSE;
  HttpClient* client = new HttpClient();
  *ppObj = client;
  return TRUE;
}
