// A backed-up file and its revisions: newest first by local time text, the
// order stable for equal texts, rebuilt only while the file is dirty.
#include "filedao/VirtualFile.h"
#include "filedao/FileRevision.h"
#include "support/StubFileDao.h"

#include <gtest/gtest.h>

using qx::filedao::File;
using qx::filedao::FileRevision;
using qx::filedao::VirtualFile;
using qx::test::StubFileDao;

namespace {

std::string order(const VirtualFile& file)
{
    std::string out;
    for (const std::shared_ptr<File>& revision : file.getRevisions())
        out += revision->getId() + " ";
    return out;
}

} // namespace

TEST(VirtualFile, ListsRevisionsNewestFirstAndKeepsTheOrderOfEqualTimes)
{
    StubFileDao dao(L"SPFS");
    dao.setAttributes("/A.TXT/", {3, "20100306T000000", "20100306T000000", ""});
    const auto file = std::make_shared<VirtualFile>(L"a.txt", dao, "/A.TXT/", "/m/a.txt");
    const struct {
        const char* id;
        const char* local;
    } revisions[] = {{"/A.TXT/1", "20100304T120509"},
                     {"/A.TXT/2", "20100305T080000"},
                     {"/A.TXT/3", "20100101T000000"},
                     {"/A.TXT/4", "20100304T120509"}, // the same time as 1, added later
                     {"/A.TXT/5", "2010"}};           // a prefix is the smaller text
    for (const auto& r : revisions) {
        dao.setAttributes(r.id, {1, r.local, r.local, ""});
        file->addRevision(std::make_shared<FileRevision>(L"a.txt", dao, r.id, "/revs/x", file));
    }
    EXPECT_EQ("/A.TXT/5", file->getLastRevisions()->getId()) << "read as it stands";
    EXPECT_EQ(5u, file->getNumberOfRevision());
    EXPECT_EQ("/A.TXT/2 /A.TXT/4 /A.TXT/1 /A.TXT/3 /A.TXT/5 ", order(*file));
    EXPECT_EQ("/m/a.txt", file->getRevisions().front()->getUri()) << "a revision's URI is its file's";

    // The list was read (the stub adds nothing): it stays until forceDirty.
    EXPECT_FALSE(file->isDirty());
    EXPECT_EQ("/A.TXT/5", file->removeLastRevision()->getId());
    EXPECT_EQ("/A.TXT/2 /A.TXT/4 /A.TXT/1 /A.TXT/3 ", order(*file));
    EXPECT_THROW(file->addRevision(file->getRevisions().front()), std::logic_error);
    EXPECT_THROW(file->clearRevisions(dao.repository()), std::logic_error);

    file->forceDirty();
    file->clearRevisions(dao.repository());
    EXPECT_EQ(0u, file->getNumberOfRevision());
    EXPECT_FALSE(file->removeLastRevision()) << "nothing to take";
    EXPECT_THROW(file->getLastRevisions(), std::logic_error);
}

TEST(VirtualFile, ARevisionOutlivingItsFileKeepsTheFilesUri)
{
    StubFileDao dao(L"SPFS");
    dao.setAttributes("/A.TXT/20100304T120509", {1, "20100304T120509", "20100304T120509", ""});
    std::shared_ptr<FileRevision> revision;
    {
        const auto file = std::make_shared<VirtualFile>(L"a.txt", dao, "/A.TXT/", "/m/a.txt");
        revision = std::make_shared<FileRevision>(L"a.txt", dao, "/A.TXT/20100304T120509", "/revs/a", file);
        file->addRevision(revision);
        EXPECT_EQ(file, revision->getFile());
    }
    // The file owned its revision, not the other way round: it is gone.
    EXPECT_FALSE(revision->getFile());
    EXPECT_EQ("/m/a.txt", revision->getUri());
}
