// HTTP from script: the IHttpClient class over the HTTP client component, the CreateHttpClient
// function, and HttpRequest (natives/HttpRequest.h).
#include "../natives/HttpRequest.h"
#include "exports.h"

using namespace qjsbind;
using namespace KUVO;

namespace {

// A new request; an argument that is not a string counts as an empty text.
HttpRequest* NewHttpRequest(Context* context, const std::string& url, const std::string& method) {
  return new HttpRequest(context->context(), url.c_str(), method.c_str());
}

// Accepts an HttpRequest (whose native object is a progress callback), or 0 for none.
void IHttpClient_SetDownloadCallback(IHttpClient* client, const OrNone<HttpRequest>& request) {
  client->SetDownloadCallback(request.get());
}

}  // namespace

void Exp_IHttpClient(Module* module) {
  JsClass<IHttpClient> k(module, "IHttpClient");
  k.NewClass(JsClass<IObjRef>::Id());
  k.AddFunc("SetDownloadCallback", &IHttpClient_SetDownloadCallback)
      .AddFunc("DownloadFile", &IHttpClient::DownloadFile)
      .AddFunc("GetErrorCode", &IHttpClient::GetErrorCode)
      .AddFunc("Request", &IHttpClient::Request)
      .AddFunc("GetHttpCode", &IHttpClient::GetHttpCode);
}

void Exp_HttpRequest(Module* module) {
  JsClass<HttpRequest> k(module, "HttpRequest");
  k.NewClass(JsClass<IObjRef>::Id());
  k.AddFunc("SetHeader", &HttpRequest::SetHeader)
      .AddFunc("SetTimeout", &HttpRequest::SetTimeout)
      .AddFunc("Execute", &HttpRequest::Execute)
      .AddFunc("DownloadFile", &HttpRequest::DownloadFile)
      .AddFunc("SetOpaque", &HttpRequest::SetOpaque)
      .AddFunc("Cancel", &HttpRequest::Cancel)
      .AddGetSet("cbHandler", &HttpRequest::cbHandler)
      .AddGetSet("onResp", &HttpRequest::onResp)
      .AddGetSet("onError", &HttpRequest::onError)
      .AddGetSet("onProg", &HttpRequest::onProg);
  k.AddCtor<&NewHttpRequest>(1);  // records its script object, for keeping it while a run reports
}

void ExpFn_CreateHttpClient(Module* module) { ExportFunc(module, "CreateHttpClient", &CreateHttpClient, GivesRef()); }
