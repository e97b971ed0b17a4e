#pragma once
// Reads the filters of a rule: the list is emptied, then every child of the
// given name, in document order, becomes the factory's filter of its
// attribute "type" (trimmed, empty when absent) and loads itself from it.

#include "options/IFilterFactory.h"
#include "tools/TiXmlTools.h"

#include <list>
#include <memory>
#include <string>
#include <tinyxml.h>

namespace qx {
namespace options {

template <class T>
void LoadFilters(std::list<std::shared_ptr<T>>& filters, const std::string& name, const TiXmlElement& parent,
                 IFilterFactory& factory)
{
    filters.clear();
    for (const TiXmlElement* child = parent.FirstChildElement(name); child;
         child = child->NextSiblingElement(name)) {
        std::shared_ptr<T> filter = std::dynamic_pointer_cast<T>(
            factory.newFilter(tools::TiXmlTools::GetElementAttribute(child, "type", "", true)));
        if (filter) {
            filter->load(*child);
            filters.push_back(filter);
        }
    }
}

} // namespace options
} // namespace qx
