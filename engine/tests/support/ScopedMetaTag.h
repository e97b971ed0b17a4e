#pragma once
// Sets a meta tag of the configuration service for one test and puts its old
// value back (an empty value removes the tag).

#include "coreres/CoreRes.h"

#include <string>

namespace qx {
namespace test {

class ScopedMetaTag {
  public:
    ScopedMetaTag(const std::wstring& tag, const std::wstring& value)
        : m_tag(tag), m_old(qx::coreres::CoreRes::getMetaTag(tag))
    {
        qx::coreres::CoreRes::setMetaTag(tag, value);
    }
    ~ScopedMetaTag() { qx::coreres::CoreRes::setMetaTag(m_tag, m_old); }
    ScopedMetaTag(const ScopedMetaTag&) = delete;
    ScopedMetaTag& operator=(const ScopedMetaTag&) = delete;

  private:
    std::wstring m_tag;
    std::wstring m_old;
};

} // namespace test
} // namespace qx
