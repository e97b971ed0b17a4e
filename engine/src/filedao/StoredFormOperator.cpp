/*
 * Shows an enciphered catalogue under its stored names by translating paths and delegating. A
 * query turns the given path back into the clear catalogue path and asks the catalogue operator; a
 * listing then turns the answer into stored form again. Contents take one step more: the
 * catalogue's getRealUri gives the place of the enciphered bytes, and the enciphering driver
 * streams them as they lie. The operator and the driver it hands out share one Store, filled in
 * the constructor. Calls that would change something end in readOnly.
 */
#include "filedao/StoredFormOperator.h"

#include "dao/EvpDigest.h"
#include "dao/IInputStream.h"
#include "diskfiledao/DevicePaths.h"
#include "diskfiledao/SQLFileDriver.h"
#include "drivers/DriverCapabilities.h"
#include "filedao/CatalogFileOperator.h"
#include "filedao/EncyptionDecorator.h"
#include "filedao/FileDriverDecorator.h"
#include "tools/Strings.h"

#include <functional>
#include <stdexcept>
#include <vector>

namespace qx {
namespace filedao {

using qx::diskfiledao::DevicePaths;
using qx::drivers::FileAttributes;

namespace {

// Declared noreturn so that overrides with a bool, a stream or attributes as result can consist of
// this call alone, without a return statement.
[[noreturn]] void readOnly()
{
    throw std::logic_error("The stored form of a store is read only");
}

} // namespace

// Shares ownership of the catalogue and both its drivers, so a driver from getDriver can still
// translate paths and read contents after the operator is gone. It holds no link back to that
// driver, which would make an ownership cycle.
struct StoredFormOperator::Store {
    std::shared_ptr<CatalogFileOperator> catalogue;
    std::shared_ptr<qx::diskfiledao::SQLFileDriver> names;
    std::shared_ptr<EncyptionDecorator> enciphering;
    path root;

    // Hexadecimal makes the enciphered bytes, which could hold a path separator, usable as one
    // path component.
    std::string storedName(const std::string& name) const { return qx::tools::stringToHexa(names->crypt(name)); }

    // Reverses storedName. An empty decoding and a std::exception from decrypt both become
    // invalid_argument, the type that the two find methods catch to answer false; another type
    // would escape them.
    std::string clearName(const std::string& stored) const
    {
        const std::string bytes = qx::tools::hexaToString(stored);
        if (bytes.empty())
            throw std::invalid_argument("Not a stored name");
        try {
            return names->decrypt(bytes);
        } catch (const std::exception&) {
            throw std::invalid_argument("Not a stored name");
        }
    }

    // Renames every component below the root with `rename`.
    template <class Rename>
    path mapBelowRoot(const path& p, Rename rename) const
    {
        // A path outside the root passes through unchanged, so it raises no name error either.
        if (!DevicePaths::isUnder(p, root))
            return p;
        path mapped = root;
        // Each component is renamed by itself, so the depth is kept: with the root /s, /s/a/b
        // grows from /s to /s/A to /s/A/B, where A and B are the renamed a and b. Empty and "."
        // components, such as a trailing slash can yield, are skipped, since neither is a name to
        // translate.
        for (const path& component : DevicePaths::below(p, root).relative_path())
            if (!component.empty() && component != ".")
                mapped /= rename(component.string());
        return mapped;
    }

    path toCatalog(const path& stored) const
    {
        return mapBelowRoot(stored, [this](const std::string& name) { return clearName(name); });
    }

    path toStored(const path& clear) const
    {
        return mapBelowRoot(clear, [this](const std::string& name) { return storedName(name); });
    }

    // A name that does not decipher throws from toCatalog, before the catalogue is asked for the
    // location.
    path content(const path& stored) const { return catalogue->getRealUri(toCatalog(stored)); }
};

namespace {

// Streams the stored bytes of a file named in the stored form; nothing else
// of the contents.
class StoredContentDriver : public FileDriverDecorator {
  public:
    typedef StoredFormOperator::path path;

    StoredContentDriver(std::shared_ptr<qx::drivers::IFileDriver> medium,
                        std::function<path(const path&)> content, std::shared_ptr<EncyptionDecorator> enciphering)
        : FileDriverDecorator(std::move(medium)), m_content(std::move(content)),
          m_enciphering(std::move(enciphering))
    {
    }

    std::shared_ptr<qx::drivers::DriverCapabilities> getCapabilities() const override
    {
        return std::make_shared<qx::drivers::DriverCapabilities>(false, true, false, false);
    }

    // A name that does not translate throws invalid_argument here, where find returns false.
    std::shared_ptr<qx::dao::IInputStream> newInputStream(const path& file) override
    {
        return m_enciphering->newStoredInputStream(m_content(file));
    }

    // Looks for the content at its translated place through the decorated driver, whereas the
    // operator's find asks the catalogue for the entry.
    bool find(const path& file) const override
    {
        try {
            return FileDriverDecorator::find(m_content(file));
        } catch (const std::invalid_argument&) {
            return false;
        }
    }

    std::shared_ptr<qx::dao::IOutputStream> newOutputStream(const path&, unsigned long, bool) override { readOnly(); }
    void directCopy(const path&, const path&) override { readOnly(); }
    void readFromInputStream(const path&, std::shared_ptr<qx::dao::IInputStream>) override { readOnly(); }
    bool removeFile(const path&) override { readOnly(); }
    bool removeFolder(const path&) override { readOnly(); }
    void createEmptyFile(const path&) override { readOnly(); }
    void createFolder(const path&) override { readOnly(); }
    bool moveFile(const path&, const path&) override { readOnly(); }
    bool moveFolder(const path&, const path&) override { readOnly(); }
    FileAttributes setFileAttributes(const path&, const FileAttributes&) override { readOnly(); }

  private:
    std::function<path(const path&)> m_content;
    std::shared_ptr<EncyptionDecorator> m_enciphering;
};

// Hashes pieces of at most 131072 bytes, so memory use does not grow with the file: 300000 bytes
// go in as 131072, 131072 and 37856 when each read fills the block. A read may deliver less; just
// its n bytes are hashed. Empty input skips update and gives the MD5 of zero bytes.
std::string md5Of(qx::dao::IInputStream& input)
{
    qx::dao::EvpDigest digest = qx::dao::EvpDigest::md5();
    std::vector<char> block(131072);
    for (;;) {
        const int n = input.read(block.data(), static_cast<int>(block.size()));
        if (n <= 0)
            break;
        digest.update(block.data(), static_cast<std::size_t>(n));
    }
    return digest.finish();
}

} // namespace

StoredFormOperator::StoredFormOperator(std::shared_ptr<CatalogFileOperator> catalogue)
{
    if (!catalogue)
        throw std::invalid_argument("StoredFormOperator needs a catalogue operator");
    auto store = std::make_shared<Store>();
    store->catalogue = catalogue;
    // The casts check the drivers' real types: another kind of driver gives null and is refused
    // below, before m_store or m_driver is set.
    store->names = std::dynamic_pointer_cast<qx::diskfiledao::SQLFileDriver>(catalogue->getCatalogueDriver());
    store->enciphering = std::dynamic_pointer_cast<EncyptionDecorator>(catalogue->getPhysicalDriver());
    if (!store->names || !store->enciphering)
        throw std::invalid_argument("StoredFormOperator needs an enciphered catalogue");
    store->root = catalogue->getRoot();
    m_store = store;
    // The lambda captures the shared store and not this, so the driver stays usable once the
    // operator is destroyed.
    m_driver = std::make_shared<StoredContentDriver>(
        store->enciphering->getWrappedDriver(), [store](const path& file) { return store->content(file); },
        store->enciphering);
}

StoredFormOperator::~StoredFormOperator() = default;

const std::shared_ptr<EncyptionDecorator>& StoredFormOperator::getEncipheringDriver() const
{
    return m_store->enciphering;
}

StoredFormOperator::path StoredFormOperator::toCatalogPath(const path& stored) const
{
    return m_store->toCatalog(stored);
}

StoredFormOperator::path StoredFormOperator::toStoredPath(const path& catalogPath) const
{
    return m_store->toStored(catalogPath);
}

StoredFormOperator::path StoredFormOperator::contentPath(const path& stored) const
{
    return m_store->content(stored);
}

std::shared_ptr<qx::drivers::IDriver> StoredFormOperator::getDriver() const
{
    return m_driver;
}

FileAttributes StoredFormOperator::getFileAttributes(const path& file) const
{
    const path clear = m_store->toCatalog(file);
    const FileAttributes row = m_store->catalogue->getFileAttributes(clear);
    FileAttributes attributes;
    attributes.lastWriteTime = row.lastWriteTime;
    attributes.lastAccessTime = row.lastAccessTime;
    attributes.creationTime = row.creationTime;
    // Taken from the path asked for and not from the row, so the result carries the stored name.
    attributes.name = qx::tools::widen(file.filename().string());
    // A folder has no stored content to measure; it returns with the size and md5 of a fresh
    // FileAttributes.
    if (m_store->catalogue->isDirectory(clear))
        return attributes;
    const path content = m_store->catalogue->getRealUri(clear);
    // Size and MD5 both come from the stored bytes, to agree with what the driver's newInputStream
    // delivers. The digest reads the whole content, so this call takes longer the larger the file
    // is.
    attributes.size = m_store->enciphering->getStoredSize(content);
    attributes.md5 = md5Of(*m_store->enciphering->newStoredInputStream(content));
    return attributes;
}

// Like the other changing calls, throws before looking at its arguments: even a path that is no
// stored name gives logic_error, not invalid_argument.
FileAttributes StoredFormOperator::setFileAttributes(const path&, const FileAttributes&)
{
    readOnly();
}

void StoredFormOperator::createFile(std::shared_ptr<qx::dao::Conveyor>, const path&, const path&)
{
    readOnly();
}

void StoredFormOperator::createFolder(const path&, const path&)
{
    readOnly();
}

bool StoredFormOperator::removeFile(const path&)
{
    readOnly();
}

bool StoredFormOperator::removeFolder(const path&)
{
    readOnly();
}

void StoredFormOperator::updateFile(std::shared_ptr<File>, std::shared_ptr<File>, std::shared_ptr<qx::dao::Conveyor>,
                                    const path&, const path&)
{
    readOnly();
}

bool StoredFormOperator::moveFile(const path&, const path&)
{
    readOnly();
}

bool StoredFormOperator::moveFolder(const path&, const path&)
{
    readOnly();
}

void StoredFormOperator::copyFile(const path&, const path&)
{
    readOnly();
}

std::list<StoredFormOperator::path> StoredFormOperator::listDirectory(const path& folder) const
{
    std::list<path> children;
    // Children come back as clear paths and are enciphered again from the root down; as the name
    // cipher is deterministic, their parent part matches the stored path of the folder.
    for (const path& child : m_store->catalogue->listDirectory(m_store->toCatalog(folder)))
        children.push_back(m_store->toStored(child));
    return children;
}

// Unlike find, this and the next query let the invalid_argument of an untranslatable name out to
// the caller.
bool StoredFormOperator::isEmpty(const path& file) const
{
    return m_store->catalogue->isEmpty(m_store->toCatalog(file));
}

bool StoredFormOperator::isDirectory(const path& file) const
{
    return m_store->catalogue->isDirectory(m_store->toCatalog(file));
}

bool StoredFormOperator::find(const path& file) const
{
    path clear;
    // The try covers the translation alone, so an error of the catalogue's own lookup still
    // reaches the caller.
    try {
        clear = m_store->toCatalog(file);
    } catch (const std::invalid_argument&) {
        return false;
    }
    return m_store->catalogue->find(clear);
}

StoredFormOperator::path StoredFormOperator::getRealUri(const path& file) const
{
    // The driver from getDriver expects the stored form and locates the content itself; resolving
    // the path here would translate it twice.
    return file;
}

bool StoredFormOperator::isPathTargetable(const path& file) const
{
    return m_store->catalogue->isPathTargetable(m_store->toCatalog(file));
}

bool StoredFormOperator::isPathEquivalent(const path& first, const path& second) const
{
    // Compared in clear form, so that the catalogue's own rule decides and not the hexadecimal
    // text.
    return m_store->catalogue->isPathEquivalent(m_store->toCatalog(first), m_store->toCatalog(second));
}

std::list<qx::tools::FileSystemTools::LogicalDrive> StoredFormOperator::getLogicalDrives() const
{
    return m_store->catalogue->getLogicalDrives();
}

} // namespace filedao
} // namespace qx
