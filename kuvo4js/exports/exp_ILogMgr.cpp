// Script classes ILogMgr and JsLogFileBuilder (natives/JsLogFileBuilder.h), and the module function
// CreateLogMgr.
#include <kuvo4/kuvo4.h>

#include "../natives/JsLogFileBuilder.h"
#include "exports.h"
#include "kuvo4js.h"
#include "qjsbind.h"

using namespace qjsbind;
using namespace KUVO;

// A new log manager of the log component (one reference for the caller); NULL when the component
// is missing or makes nothing.
ILogMgr* CreateLogMgr() { return NewComponentObject<ILogMgr>(COM_LOG4Z, "libscrivo"); }

namespace {

JsLogFileBuilder* NewLogFileBuilder(Context* context) { return new JsLogFileBuilder(context->context()); }

// Takes a JsLogFileBuilder, or 0 to remove the builder. Anything else would be called later as a
// builder, so it is refused.
void ILogMgr_setOutputFileBuilder(ILogMgr* mgr, const OrNone<JsLogFileBuilder>& builder) {
  mgr->setOutputFileBuilder(builder.get());
}

}  // namespace

void Exp_ILogMgr(Module* module) {
  {
    JsClass<ILogMgr> k(module, "ILogMgr");
    k.NewClass(JsClass<IObjRef>::Id());
    k.AddFunc("config", &ILogMgr::config)
        .AddFunc("configFromString", &ILogMgr::configFromString)
        .AddFunc("start", &ILogMgr::start)
        .AddFunc("stop", &ILogMgr::stop)
        .AddFunc("isLoggerEnable", &ILogMgr::isLoggerEnable)
        .AddFunc("enableLogger", &ILogMgr::enableLogger)
        .AddFunc("setLoggerName", &ILogMgr::setLoggerName)
        .AddFunc("setLoggerPath", &ILogMgr::setLoggerPath)
        .AddFunc("setLoggerLevel", &ILogMgr::setLoggerLevel)
        .AddFunc("setLoggerFileLine", &ILogMgr::setLoggerFileLine)
        .AddFunc("setLoggerDisplay", &ILogMgr::setLoggerDisplay)
        .AddFunc("setLoggerOutFile", &ILogMgr::setLoggerOutFile)
        .AddFunc("setLoggerLimitsize", &ILogMgr::setLoggerLimitsize)
        .AddFunc("setOutputFileBuilder", &ILogMgr_setOutputFileBuilder);
  }
  {
    JsClass<JsLogFileBuilder> k(module, "JsLogFileBuilder");
    k.NewClass(JsClass<IObjRef>::Id());
    k.AddGetSet("cbHandler", &JsLogFileBuilder::cbHandler)
        .AddGetSet("onBuildOutputFile", &JsLogFileBuilder::onBuildOutputFile);
    k.AddCtor<&NewLogFileBuilder>(1);
  }
}

void ExpFn_CreateLogMgr(Module* module) { ExportFunc(module, "CreateLogMgr", &CreateLogMgr, GivesRef()); }
