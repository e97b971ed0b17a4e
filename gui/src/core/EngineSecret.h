#pragma once
// A password on its way to the engine: the wide copy the export reads is
// wiped when the call is done, so that no copy of ours outlives the request.
// It is never written to a log or a trace.

#include <QString>

#include <algorithm>
#include <string>

namespace qx {
namespace core {

class EngineSecret {
  public:
    explicit EngineSecret(const QString& secret) : text_(secret.toStdWString()) {}
    ~EngineSecret() { std::fill(text_.begin(), text_.end(), L'\0'); }
    EngineSecret(const EngineSecret&) = delete;
    EngineSecret& operator=(const EngineSecret&) = delete;

    const wchar_t* c_str() const { return text_.c_str(); }

  private:
    std::wstring text_;
};

} // namespace core
} // namespace qx
