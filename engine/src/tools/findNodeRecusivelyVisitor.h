#pragma once
// TinyXML visitor that finds the first element of a given name in
// depth-first order (the element it is accepted on comes first). Every other
// visit keeps TinyXML's default (nothing done, go on). Single use, one thread.

#include <string>
#include <tinyxml.h>

namespace qx {
namespace tools {

class findNodeRecusivelyVisitor : public TiXmlVisitor {
  public:
    explicit findNodeRecusivelyVisitor(const std::wstring& name);

    bool VisitEnter(const TiXmlElement& element, const TiXmlAttribute* firstAttribute) override;

    std::wstring m_name;
    // The element found, or null.
    const TiXmlElement* m_found = nullptr;

  private:
    std::string m_narrowName;
};

} // namespace tools
} // namespace qx
