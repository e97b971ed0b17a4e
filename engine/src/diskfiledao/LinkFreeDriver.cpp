#include "diskfiledao/LinkFreeDriver.h"

#include "diskfiledao/DevicePaths.h"
#include "platform/ErrorCodes.h"
#include "tools/FileException.h"
#include "tools/Strings.h"

#include <cstring>
#include <sys/stat.h>
#include <vector>

namespace qx {
namespace diskfiledao {

namespace {

// How long a folder found free of links is taken as examined, and how many
// such folders are kept at most (all are forgotten beyond).
const std::chrono::milliseconds kCheckedFor(1000);
const std::size_t kMostChecked = 4096;

[[noreturn]] void refuse(const std::string& message, const std::string& at)
{
    throw qx::tools::FileException(message, qx::tools::widenPath(at), std::wstring(),
                                   qx::platform::ErrorCodes::kIo);
}

} // namespace

LinkFreeDriver::LinkFreeDriver(std::shared_ptr<qx::drivers::IFileDriver> wrapped, std::list<path> roots)
    : FileDriverDecorator(std::move(wrapped)), m_roots(std::move(roots))
{
}

LinkFreeDriver::~LinkFreeDriver() = default;

namespace {

// The path's elements below the root (without "."), and the root's text
// they follow (empty for "/"). False when an element is "..".
bool splitBelow(const LinkFreeDriver::path& file, const LinkFreeDriver::path& root, std::string& walked,
                std::vector<std::string>& elements)
{
    walked = DevicePaths::rootText(root);
    if (walked == "/")
        walked.clear();
    return DevicePaths::elementsBelow(file, root, elements);
}

} // namespace

void LinkFreeDriver::refuseLinks(const path& file) const
{
    examine(file, true);
}

void LinkFreeDriver::refuseLinksAbove(const path& file) const
{
    examine(file, false);
}

void LinkFreeDriver::examine(const path& file, bool withLeaf) const
{
    if (withLeaf && isRecentLeaf(file.string()))
        return;
    // The copies of one folder follow each other: a name in a folder found
    // free of links (every element of it examined, none "..") needs no
    // splitting of the whole path, only a look at that name.
    if (!withLeaf) {
        // "<folder>/<name>" cut at its last slash (a path the split would
        // read otherwise, e.g. with "//", goes the long way).
        const std::string& whole = file.string();
        const std::string::size_type slash = whole.rfind('/');
        if (slash != std::string::npos && slash > 0 && whole[slash - 1] != '/') {
            const char* const name = whole.c_str() + slash + 1;
            if (std::strcmp(name, "..") != 0 && std::strcmp(name, ".") != 0 && *name != '\0' &&
                isRecentlyChecked(whole.substr(0, slash)))
                return;
        }
    }
    for (const path& root : m_roots) {
        if (!DevicePaths::isUnder(file, root))
            continue;
        std::string walked;
        // The elements first: a ".." anywhere refuses, whatever was examined.
        std::vector<std::string> elements;
        if (!splitBelow(file, root, walked, elements))
            refuse("A path element leads out of its folder on the backup device", file.string());
        if (elements.empty())
            return;
        std::string parent = walked;
        for (std::size_t i = 0; i + 1 < elements.size(); ++i)
            parent += "/" + elements[i];
        std::size_t first = 0;
        if (elements.size() > 1 && isRecentlyChecked(parent)) {
            first = elements.size() - 1;
            walked = parent;
        }
        const std::size_t end = withLeaf ? elements.size() : elements.size() - 1;
        for (std::size_t i = first; i < end; ++i) {
            walked += "/" + elements[i];
            struct stat st;
            if (::lstat(walked.c_str(), &st) != 0)
                return; // what does not exist yet is made as a real item
            if (S_ISLNK(st.st_mode))
                refuse("A symbolic link lies on the way on the backup device", walked);
            if (i + 1 == elements.size() && S_ISREG(st.st_mode))
                rememberLeaf(file.string());
            if (i + 2 == elements.size() && first == 0)
                rememberChecked(parent); // every element down to the parent examined
        }
        return;
    }
}

bool LinkFreeDriver::isRecentlyChecked(const std::string& folder) const
{
    std::lock_guard<std::mutex> lock(m_checkedMutex);
    const auto found = m_checked.find(folder);
    return found != m_checked.end() && std::chrono::steady_clock::now() - found->second < kCheckedFor;
}

void LinkFreeDriver::rememberChecked(const std::string& folder) const
{
    std::lock_guard<std::mutex> lock(m_checkedMutex);
    if (m_checked.size() >= kMostChecked)
        m_checked.clear();
    m_checked[folder] = std::chrono::steady_clock::now();
}

bool LinkFreeDriver::isRecentLeaf(const std::string& file) const
{
    std::lock_guard<std::mutex> lock(m_checkedMutex);
    return !m_leaf.empty() && m_leaf == file && std::chrono::steady_clock::now() - m_leafAt < kCheckedFor;
}

void LinkFreeDriver::rememberLeaf(const std::string& file) const
{
    std::lock_guard<std::mutex> lock(m_checkedMutex);
    m_leaf = file;
    m_leafAt = std::chrono::steady_clock::now();
}

void LinkFreeDriver::forgetLeaf(const std::string& file) const
{
    std::lock_guard<std::mutex> lock(m_checkedMutex);
    if (m_leaf == file)
        m_leaf.clear();
}

void LinkFreeDriver::directCopy(const path& source, const path& destination)
{
    refuseLinks(source);
    refuseLinks(destination);
    FileDriverDecorator::directCopy(source, destination);
}

std::shared_ptr<qx::dao::IInputStream> LinkFreeDriver::newInputStream(const path& file)
{
    refuseLinks(file);
    return FileDriverDecorator::newInputStream(file);
}

std::shared_ptr<qx::dao::IOutputStream> LinkFreeDriver::newOutputStream(const path& file, unsigned long size,
                                                                        bool verify)
{
    refuseLinks(file);
    return FileDriverDecorator::newOutputStream(file, size, verify);
}

void LinkFreeDriver::readFromInputStream(const path& file, std::shared_ptr<qx::dao::IInputStream> stream)
{
    refuseLinks(file);
    FileDriverDecorator::readFromInputStream(file, std::move(stream));
}

void LinkFreeDriver::writeToOutputStream(const path& file, std::shared_ptr<qx::dao::IOutputStream> stream)
{
    refuseLinks(file);
    FileDriverDecorator::writeToOutputStream(file, std::move(stream));
}

qx::drivers::FileAttributes LinkFreeDriver::setFileAttributes(const path& file,
                                                              const qx::drivers::FileAttributes& attributes)
{
    refuseLinks(file);
    return FileDriverDecorator::setFileAttributes(file, attributes);
}

std::list<LinkFreeDriver::path> LinkFreeDriver::listDirectory(const path& folder) const
{
    refuseLinks(folder);
    return FileDriverDecorator::listDirectory(folder);
}

std::list<qx::drivers::ListedEntry> LinkFreeDriver::listEntries(const path& folder) const
{
    refuseLinks(folder);
    return FileDriverDecorator::listEntries(folder);
}

void LinkFreeDriver::preCopyAttributes(const qx::drivers::FileAttributes& attributes, const path& source,
                                       const path& destination)
{
    refuseLinks(destination);
    FileDriverDecorator::preCopyAttributes(attributes, source, destination);
}

void LinkFreeDriver::postCopyAttributes(const qx::drivers::FileAttributes& attributes, const path& source,
                                        const path& destination)
{
    refuseLinks(destination);
    FileDriverDecorator::postCopyAttributes(attributes, source, destination);
}

bool LinkFreeDriver::removeFile(const path& file)
{
    refuseLinks(file);
    forgetLeaf(file.string());
    return FileDriverDecorator::removeFile(file);
}

bool LinkFreeDriver::removeFolder(const path& folder)
{
    refuseLinks(folder);
    return FileDriverDecorator::removeFolder(folder);
}

void LinkFreeDriver::createEmptyFile(const path& file)
{
    refuseLinks(file);
    FileDriverDecorator::createEmptyFile(file);
    rememberLeaf(file.string());
}

bool LinkFreeDriver::createNewFile(const path& file)
{
    // The new file is made where nothing lies, a link included.
    refuseLinksAbove(file);
    if (!getWrappedDriver()->createNewFile(file))
        return false;
    rememberLeaf(file.string());
    return true;
}

LinkFreeDriver::path LinkFreeDriver::createUnnamedFile(const path& file)
{
    // Made in the folder (examined) and named later where nothing lies.
    refuseLinksAbove(file);
    return getWrappedDriver()->createUnnamedFile(file);
}

void LinkFreeDriver::createFolder(const path& folder)
{
    refuseLinks(folder);
    FileDriverDecorator::createFolder(folder);
    // Examined down to where it was missing, made real from there: the
    // files copied into it next need not read its elements again.
    for (const path& root : m_roots) {
        if (!DevicePaths::isUnder(folder, root))
            continue;
        std::string walked;
        std::vector<std::string> elements;
        if (splitBelow(folder, root, walked, elements) && !elements.empty()) {
            for (const std::string& element : elements)
                walked += "/" + element;
            rememberChecked(walked);
        }
        return;
    }
}

bool LinkFreeDriver::moveFile(const path& from, const path& to)
{
    refuseLinks(from);
    refuseLinks(to);
    forgetLeaf(from.string());
    forgetLeaf(to.string());
    return FileDriverDecorator::moveFile(from, to);
}

bool LinkFreeDriver::moveNewFile(const path& from, const path& to)
{
    // A rename that never replaces does not go through a link at `to`.
    refuseLinks(from);
    refuseLinksAbove(to);
    forgetLeaf(from.string());
    forgetLeaf(to.string());
    return FileDriverDecorator::moveNewFile(from, to);
}

bool LinkFreeDriver::moveFolder(const path& from, const path& to)
{
    refuseLinks(from);
    refuseLinks(to);
    return FileDriverDecorator::moveFolder(from, to);
}

} // namespace diskfiledao
} // namespace qx
