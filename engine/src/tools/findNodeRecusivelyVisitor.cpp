#include "tools/findNodeRecusivelyVisitor.h"

#include "tools/Strings.h"

namespace qx {
namespace tools {

findNodeRecusivelyVisitor::findNodeRecusivelyVisitor(const std::wstring& name)
    : m_name(name), m_narrowName(narrow(name))
{
}

bool findNodeRecusivelyVisitor::VisitEnter(const TiXmlElement& element, const TiXmlAttribute*)
{
    // Answering false only skips this element's children: TinyXML still goes
    // on with the siblings, so once found every later element is skipped too,
    // or a later match would replace the first.
    if (m_found != nullptr)
        return false;
    if (element.ValueStr() == m_narrowName) {
        m_found = &element;
        return false;
    }
    return true;
}

} // namespace tools
} // namespace qx
