/*
 * Stores one resource's entries in a property tree whose records are shared pointers, and answers
 * path questions from that tree alone. Two readings of a path work side by side: key makes a tree
 * path for the library's own put and get, while components splits the same text into names for
 * find, which hands out the changeable nodes that remove and moveFolder need. Both readings must
 * agree, or a record put through one could not be removed through the other. Lookups that need a
 * kind of entry go through getFileOrFolder first, and the removing and moving methods check the
 * source before they change anything.
 */
#include "orbeli/RemoteRepository.h"

#include "tools/Strings.h"

#include <boost/date_time/posix_time/posix_time_types.hpp>
#include <boost/property_tree/exceptions.hpp>

#include <algorithm>
#include <stdexcept>

namespace qx {
namespace orbeli {

namespace {

const wchar_t kSeparator = L'/';

std::string utf8(const boost::filesystem::path& p)
{
    return tools::narrow(p.wstring());
}

std::invalid_argument error(const char* what, const boost::filesystem::path& p)
{
    return std::invalid_argument(std::string(what) + utf8(p));
}

// Equal lists count as a prefix too. The size test comes first because std::equal would otherwise
// read past the end of b. Whole names are compared, so "a" is a prefix of "a/b" but not of "ab".
bool isPrefix(const std::vector<std::wstring>& a, const std::vector<std::wstring>& b)
{
    return a.size() <= b.size() && std::equal(a.begin(), a.end(), b.begin());
}

} // namespace

RemoteRepository::RemoteRepository()
{
    // The root record sits on the child "ROOT", not on tree_ itself, so every walk starts with
    // that name.
    tree_.put(key(path()),
              FileInfoPtr(new FileInfo("0", "/", boost::posix_time::not_a_date_time, 0, "0", false, true)));
}

RemoteRepository::Tree::path_type RemoteRepository::key(const path& p)
{
    // Filesystem v3 joins "ROOT" and "/a" as "ROOT/a", like "ROOT" and "a".
    return Tree::path_type((path(L"ROOT") / p).wstring(), kSeparator);
}

std::vector<std::wstring> RemoteRepository::components(const path& p)
{
    // The same walk as the tree's own path reading: every separator ends a
    // name, and one at the very end ends nothing more.
    const std::wstring text = (path(L"ROOT") / p).wstring();
    std::vector<std::wstring> names;
    // For "a/", the text is "ROOT/a/", 7 characters long: the separator at 4 gives "ROOT", the one
    // at 6 gives "a", and 6 + 1 == 7 ends the loop before an empty last name is added.
    std::size_t start = 0;
    for (;;) {
        const std::size_t next = text.find(kSeparator, start);
        names.push_back(text.substr(start, next == std::wstring::npos ? std::wstring::npos : next - start));
        if (next == std::wstring::npos || next + 1 == text.size())
            break;
        start = next + 1;
    }
    return names;
}

// Walks only the first count names, which lets remove stop one level above the entry. The pointer
// leads into tree_ itself and is good only while that node stays in the tree.
RemoteRepository::Tree* RemoteRepository::find(const std::vector<std::wstring>& names, std::size_t count)
{
    Tree* node = &tree_;
    for (std::size_t i = 0; i < count; ++i) {
        Tree::assoc_iterator child = node->find(names[i]);
        if (child == node->not_found())
            return nullptr;
        node = &child->second;
    }
    return node;
}

void RemoteRepository::put(const FileInfoPtr& record, const path& p)
{
    try {
        tree_.put(key(p), record);
    } catch (const boost::property_tree::ptree_bad_data&) {
        throw std::invalid_argument("bad data");
    }
}

void RemoteRepository::addFile(const FileInfoPtr& file, const path& p)
{
    put(file, p);
}

void RemoteRepository::addFolder(const FileInfoPtr& folder, const path& p)
{
    put(folder, p);
}

FileInfoPtr RemoteRepository::getFileOrFolder(const path& p) const
{
    // The optional form reports an absent node without throwing, so the error below can carry the
    // caller's path.
    boost::optional<const Tree&> node = tree_.get_child_optional(key(p));
    if (!node)
        throw error("Can't find folder PATH:", p);
    return node->data();
}

FileInfoPtr RemoteRepository::getFile(const path& p) const
{
    FileInfoPtr record = getFileOrFolder(p);
    // A node without record is a place nobody described: not a file.
    if (!record)
        throw error("Can't find folder PATH:", p);
    if (record->isFolder)
        throw std::invalid_argument("Can't find file: " + utf8(p) + " is a folder");
    return record;
}

FileInfoPtr RemoteRepository::getFolder(const path& p) const
{
    FileInfoPtr record = getFileOrFolder(p);
    if (!record)
        throw error("Can't find folder PATH:", p);
    if (!record->isFolder)
        throw std::invalid_argument("Can't find folder: " + utf8(p) + " is a file");
    return record;
}

bool RemoteRepository::fileExists(const path& p) const
{
    // The answer comes from getFile's exceptions: false stands for an absent path, a node without
    // record and a folder alike.
    try {
        getFile(p);
        return true;
    } catch (...) {
        return false;
    }
}

bool RemoteRepository::folderExists(const path& p) const
{
    try {
        getFolder(p);
        return true;
    } catch (...) {
        return false;
    }
}

const RemoteRepository::Tree& RemoteRepository::getNode(const path& p) const
{
    boost::optional<const Tree&> node = tree_.get_child_optional(key(p));
    if (!node)
        throw error("Can't find file PATH:", p);
    return *node;
}

std::vector<std::wstring> RemoteRepository::getChildren(const path& p) const
{
    const Tree& node = getNode(p);
    std::vector<std::wstring> names;
    names.reserve(node.size());
    for (const Tree::value_type& child : node)
        names.push_back(child.first);
    return names;
}

std::vector<RemoteRepository::path> RemoteRepository::getChildrenPath(const path& p) const
{
    const Tree& node = getNode(p);
    std::vector<path> paths;
    paths.reserve(node.size());
    // The caller's own path is the base, so the results can be passed straight back to this class:
    // child "b" of "a" gives "a/b".
    for (const Tree::value_type& child : node)
        paths.push_back(p / child.first);
    return paths;
}

void RemoteRepository::remove(const path& p)
{
    const std::vector<std::wstring> names = components(p);
    if (names.size() < 2)
        return; // the root stays
    // Erasing is done on the parent's list of children, so the parent is looked up first: "a/b"
    // has the names ROOT, a, b, and the first two lead to "a".
    Tree* parent = find(names, names.size() - 1);
    if (!parent)
        throw error("Can't find file PATH:", p);
    Tree::assoc_iterator child = parent->find(names.back());
    if (child != parent->not_found())
        parent->erase(parent->to_iterator(child));
}

void RemoteRepository::removeFile(const path& p)
{
    getFile(p);
    remove(p);
}

void RemoteRepository::removeFolder(const path& p)
{
    getFolder(p);
    remove(p);
}

void RemoteRepository::moveFile(const path& source, const path& destination, const FileInfoPtr& file)
{
    // The source is checked and removed before the new record is added, so moving a file onto its
    // own path works as well: the entry is taken out and put back as the last child.
    removeFile(source);
    const std::string name = tools::narrow(components(destination).back());
    addFile(FileInfo::File(file->id, name, file->date, file->size, file->md5, file->shared), destination);
}

void RemoteRepository::moveFolder(const path& source, const path& destination, const FileInfoPtr& folder)
{
    getFolder(source);
    // A root source is refused by the prefix test below as well, because the single name ROOT
    // begins every other list.
    const std::vector<std::wstring> from = components(source);
    const std::vector<std::wstring> to = components(destination);
    const std::string badPath = "Bad path :" + utf8(source) + "  OR  " + utf8(destination);
    // Exchanging a node with one of its own ancestors or descendants would
    // make the tree hold itself and lose the folder.
    if (to.size() < 2 || isPrefix(from, to) || isPrefix(to, from))
        throw std::invalid_argument(badPath);

    // The swap needs an existing node on both sides. The empty record makes one, with its missing
    // ancestors, and is gone with the source node afterwards.
    if (!tree_.get_child_optional(key(destination)))
        put(FileInfoPtr(), destination);
    Tree* sourceNode = find(from, from.size());
    Tree* destinationNode = find(to, to.size());
    if (!sourceNode || !destinationNode)
        throw std::invalid_argument(badPath);
    // The swap exchanges record and children together, so the subtree moves without being copied.
    // The source node now holds the destination's old content, which the remove that follows
    // drops.
    destinationNode->swap(*sourceNode);
    remove(source);
    // The moved node still carries the record with its old name; putting a new record replaces
    // only that and keeps the children.
    addFolder(FileInfo::Folder(folder->id, tools::narrow(to.back()), folder->date, folder->size), destination);
}

} // namespace orbeli
} // namespace qx
