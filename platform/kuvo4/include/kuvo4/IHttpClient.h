// HTTP client interface, implemented by the HTTP client component.
#pragma once
#include "kuvo4_def.h"

namespace KUVO {

struct IHttpCallback : public IObjRef {
  // Progress of a transfer (two figures in the client's order). Nonzero: go on, 0: stop.
  virtual BOOL OnDownloadCallback(DownloadState state, unsigned long total, unsigned long now) = 0;
};

struct IHttpClient : public IObjRef {
  // Sets a header for every following request (UTF-8 key and value).
  virtual void SetHeader(const char* key, const char* value) = 0;
  virtual void SetDownloadCallback(IHttpCallback* pCallback) = 0;
  // Nonzero when `url` was downloaded into the local file `path`.
  virtual int DownloadFile(const char* url, const char* path) = 0;
  virtual HttpError GetErrorCode() const = 0;
  // Nonzero on success; the response body goes into `result`. `body` and `contentType` are the
  // request body and its type for a post (NULL for none).
  virtual int Request(IStringA* result, const char* url, RequestType type, const char* body,
                      const char* contentType) = 0;
  virtual void ClearHeaders() = 0;
  // Connect, send and receive time-outs in ms.
  virtual void SetTimeout(int connTimeout, int sendTimeout, int recvTimeout) = 0;
  virtual int GetHttpCode() const = 0;
};

}  // namespace KUVO
