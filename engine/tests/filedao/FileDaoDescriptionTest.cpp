// The description of items (the "item" elements of the item lists), against
// golden texts.
#include "filedao/DiskTestDao.h"

#include "support/Sandbox.h"
#include "support/ScratchFolder.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>

using namespace qxtest;
using qx::filedao::AbstractFileDao;
typedef boost::filesystem::path P;

namespace {

// The element's children as compact XML, the temporary folder written "T".
std::string text(const TiXmlElement& element, const TempDir& t)
{
    TiXmlPrinter printer;
    // Stream printing leaves out indentation and line breaks, so a golden text is one unbroken
    // string.
    printer.SetStreamPrinting();
    element.Accept(&printer);
    std::string out = printer.CStr();
    // Replaces each occurrence, as the path stands in the id, the parent and the uri. With the
    // folder at /tmp/x, HPFS:/tmp/x/d/ becomes HPFS:T/d/. The loop ends because a round removes
    // one occurrence and T brings none back.
    for (std::string::size_type at; (at = out.find(t.path())) != std::string::npos;)
        out.replace(at, t.path().size(), "T");
    return out;
}

// Saves the item into a fresh element and returns its text. If save throws, the outcome follows an
// arrow, so the result also shows what had been written before the error.
std::string describe(const AbstractFileDao& dao, const std::string& id, const TempDir& t)
{
    TiXmlElement element("item");
    const std::string result = outcome([&] { dao.save(id, element); });
    return text(element, t) + (result == "ok" ? "" : " -> " + result);
}

} // namespace

TEST(FileDaoDescription, FilesFoldersMountPointsAndUnreadableFolders)
{
    // With UTC as the local zone both modification fields read the same. The tzset call makes the
    // C library take over the changed variable.
    qx::test::ScopedEnv tz("TZ", "UTC");
    ::tzset();
    TempDir t;
    makeFolders(t / "d/sub/x");
    writeFile(t / "d/a.txt", std::string(1234, 'a'));
    writeFile(t / "d/empty", "");
    // Leaves the access time alone and sets the modification time to 1200000000, which is
    // 2008-01-10 21:20:00 UTC, the 20080110T212000 of the golden texts.
    const struct timespec times[2] = {{0, UTIME_OMIT}, {1200000000, 0}};
    ::utimensat(AT_FDCWD, (t / "d/a.txt").c_str(), times, 0);
    ::utimensat(AT_FDCWD, (t / "d/empty").c_str(), times, 0);

    // The rule includes T/d and, by the leading minus, excludes T/d/sub/x; the flags expected
    // below follow from these two targets.
    DiskTestDao dao(L"HPFS", ruleOf({t / "d", "-" + t / "d/sub/x"}), true, diskOperator());
    // Listing the root and then d puts d and its entries into the cache, where save finds them by
    // id.
    dao.getChildren("");
    const std::string d = dao.getIdFromFullPath(P(t / "d"));
    dao.getChildren(d);
    const auto root = std::dynamic_pointer_cast<AbstractFileDao::LazyItem>(dao.getItem(""));
    dao.makeBoFromMountPoint("  myhome", L"Home", P(t / "d"), root);
    // Nothing was created on the disk under this name: the item is made by hand to represent a
    // folder that could not be read.
    dao.makeBoFromBadFolder(P(t / "d/broken"),
                            std::dynamic_pointer_cast<AbstractFileDao::LazyItem>(dao.getItem(d)));

    EXPECT_EQ("<item><id>HPFS:T/d/a.txt/</id><name>a.txt</name><parent>HPFS:T/d/</parent><leaf>true</leaf>"
              "<uri>T/d/a.txt</uri><size>1234</size><lastModification>20080110T212000</lastModification>"
              "<lastModificationUTC>20080110T212000</lastModificationUTC></item>",
              describe(dao, d + "a.txt/", t));
    EXPECT_EQ("<item><id>HPFS:T/d/empty/</id><name>empty</name><parent>HPFS:T/d/</parent><leaf>true</leaf>"
              "<uri>T/d/empty</uri><size>0</size><lastModification>20080110T212000</lastModification>"
              "<lastModificationUTC>20080110T212000</lastModificationUTC></item>",
              describe(dao, d + "empty/", t));
    // sub is included through d above it, and the excluded x below it sets hasChildrenUriExcluded.
    EXPECT_EQ("<item><id>HPFS:T/d/sub/</id><name>sub</name><parent>HPFS:T/d/</parent><leaf>false</leaf>"
              "<uri>T/d/sub</uri><isIncluded>1</isIncluded><hasChildrenUriIncluded>0</hasChildrenUriIncluded>"
              "<hasChildrenUriExcluded>1</hasChildrenUriExcluded><hasChildren>true</hasChildren></item>",
              describe(dao, d + "sub/", t));
    // The top target folder lies directly below the root.
    EXPECT_EQ("<item><id>HPFS:T/d/</id><name>d</name><parent>HPFS:</parent><leaf>false</leaf>"
              "<uri>T/d</uri><isIncluded>1</isIncluded><hasChildrenUriIncluded>0</hasChildrenUriIncluded>"
              "<hasChildrenUriExcluded>1</hasChildrenUriExcluded><hasChildren>true</hasChildren></item>",
              describe(dao, d, t));
    // A mount point carries the uri of its target but none of the three target flags, and its id
    // keeps the two leading blanks.
    EXPECT_EQ(
        "<item><id>HPFS:  myhome</id><name>Home</name><parent>HPFS:</parent><hasChildren>true</hasChildren>"
        "<leaf>false</leaf><uri>T/d</uri></item>",
        describe(dao, "  myhome", t));
    // 13 is EACCES. The fields up to the target flags are written before the exception, and
    // hasChildren is missing. The excluded x does not lie below broken, so that flag is 0.
    EXPECT_EQ(
        "<item><id>HPFS:T/d/broken/</id><name>broken</name><parent>HPFS:T/d/</parent><leaf>false</leaf>"
        "<uri>T/d/broken</uri><isIncluded>1</isIncluded><hasChildrenUriIncluded>0</hasChildrenUriIncluded>"
        "<hasChildrenUriExcluded>0</hasChildrenUriExcluded></item> -> 13|Failed to access folder",
        describe(dao, d + "broken/", t));
    // The root, and an id that is not cached, add nothing.
    EXPECT_EQ("<item />", describe(dao, "", t));
    EXPECT_EQ("<item />", describe(dao, "/NOWHERE/", t));

    // A DAO whose root path the URI does not hold: no target flag is set.
    DiskTestDao device(L"DPFS", ruleOf({t / "d"}), false, diskOperator(), P(t / "mirror"));
    // Made directly from the path, with no listing first. The rule includes T/d, yet isIncluded
    // comes out as 0.
    device.makeBoFromFolder(P(t / "d"), device.getItem(""));
    EXPECT_EQ("<item><id>DPFS:T/d/</id><name>d</name><parent>DPFS:</parent><leaf>false</leaf><uri>T/d</uri>"
              "<isIncluded>0</isIncluded><hasChildrenUriIncluded>0</hasChildrenUriIncluded>"
              "<hasChildrenUriExcluded>0</hasChildrenUriExcluded><hasChildren>true</hasChildren></item>",
              describe(device, d, t));
}
