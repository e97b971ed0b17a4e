// Files for the program: UTF-8 text files read, replaced or extended, and
// simple file operations (exists, copy, copy on a thread, delete, create a
// folder). Copies and deletions never touch the places of ProtectedPaths.

#include "api/Export.h"
#include "api/ProtectedPaths.h"
#include "api/ThreadCopyFile.h"
#include "app/Application.h"
#include "dbg/Log.h"
#include "platform/VolumesEnv.h"
#include "tools/FileSystemTools.h"
#include "tools/Strings.h"

#include <qxBackup.h>

#include <boost/date_time/posix_time/posix_time.hpp>
#include <boost/filesystem/operations.hpp>

#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

using qx::app::Application;
namespace api = qx::api;
namespace fs = boost::filesystem;

namespace {

// The argument as it can appear in a message (a null or invalid one as
// nothing): messages name the path the export was given.
std::wstring shown(const wchar_t* argument)
{
    // Null has to be tested first, because building a std::wstring from a null pointer is
    // undefined.
    if (argument == nullptr)
        return std::wstring();
    const std::wstring value(argument);
    // The exports call this while they build their message, before runExport and so outside its
    // catch. A path holding a surrogate therefore turns into nothing here instead of throwing. The
    // refusal comes later, when text() meets the same argument inside the work.
    return api::isScalarText(value) ? value : std::wstring();
}

// The words given to BadArgument don't reach the program: runExport catches the exception and
// answers with the message the export stored beforehand, so a refused place reads like any other
// failed copy or deletion.
void refuseProtected(const std::wstring& path)
{
    if (api::isProtectedPath(path))
        throw api::BadArgument("a protected place");
}

// Creates the parent folder of the file when it is missing.
void makeParent(const std::wstring& path)
{
    // "/a/b/c.txt" gives "/a/b". A bare "c.txt" has an empty parent, which means there is no
    // folder to create.
    const fs::path parent = fs::path(qx::tools::narrowPath(path)).parent_path();
    if (!parent.empty())
        qx::tools::FileSystemTools::create_directories(qx::tools::widenPath(parent.string()));
}

// Runs the work, writing a standard failure's text to the trace first.
template <class Work> void traced(const char* section, const char* label, Work&& work)
{
    // runExport's own catch drops the exception's text, so this is the last place where it can be
    // traced. The rethrow is what makes the export fail: swallowed here, the failure would count
    // as success and empty the channel. Exceptions outside std::exception pass through untraced.
    try {
        work();
    } catch (const std::exception& e) {
        qx::dbg::Log log(section);
        log << label << e.what();
        throw;
    }
}

} // namespace

QX_EXPORT const wchar_t* qxBackup_LoadFileUtf8(const wchar_t* path)
{
    static std::wstring answer;
    // The shape stores only a pointer to this text, so the string must live until runExport has
    // returned. The other exports that build a message follow the same rule.
    const std::wstring message = L"[qxBackup_LoadFileUtf8] Can't read " + shown(path);
    api::ExportShape shape;
    shape.traceName = "qxBackup_LoadFileUtf8";
    // An error already pending doesn't stop the read. The provisional error replaces it, and a
    // successful read then empties the channel.
    shape.pending = api::Pending::Ignore;
    shape.code = L"0";
    shape.criticity = L"ERROR";
    shape.message = message.c_str();
    return api::runExport(shape, [&]() -> const wchar_t* {
        std::string bytes;
        qx::tools::FileSystemTools::getFileContent(api::text(path), bytes);
        const std::wstring text = qx::tools::widen(bytes);
        // Bytes that are not UTF-8 have no text to answer.
        if (text == L"???" && bytes != "???")
            throw std::runtime_error("not UTF-8");
        // The local text ends with the work, so the answer is copied into the static buffer. The
        // pointer shows the new content after the next call.
        return api::keep(answer, text);
    });
}

QX_EXPORT const wchar_t* qxBackup_SaveFileUtf8(const wchar_t* path, const wchar_t* text)
{
    const std::wstring message = L"[qxSaveFileUTF8] Can't save " + shown(path);
    api::ExportShape shape =
        api::refusingShape("qxBackup_SaveFileUtf8", L" from SaveFileUtf8", message.c_str(), L"0", L"ERROR");
    return api::runExport(shape, [&]() -> const wchar_t* {
        // Both arguments are converted before the disk is touched: a null or invalid text creates
        // neither folder nor file.
        const std::wstring file = api::text(path);
        const std::string bytes = qx::tools::narrow(api::text(text));
        traced("qxBackup_SaveFileUtf8", "exception :", [&] {
            makeParent(file);
            // Replaced as a whole: a failure leaves the old content.
            qx::tools::FileSystemTools::setFileContent(bytes, file);
        });
        // Null stands for success without an answer: runExport empties the channel and returns its
        // text.
        return nullptr;
    });
}

QX_EXPORT const wchar_t* qxBackup_AppendFileUtf8(const wchar_t* path, const wchar_t* text)
{
    const std::wstring message = L"[qxBackup_AppendFileUtf8] Can't save " + shown(path);
    api::ExportShape shape = api::refusingShape("qxBackup_AppendFileUtf8", L" from AppendFileUtf8",
                                                message.c_str(), L"0", L"ERROR");
    return api::runExport(shape, [&]() -> const wchar_t* {
        const std::wstring file = api::text(path);
        const std::string bytes = qx::tools::narrow(api::text(text));
        traced("qxBackup_AppendFileUtf8", "exception :", [&] {
            makeParent(file);
            const std::string name = qx::tools::narrowPath(file);
            // With O_APPEND each write goes to the end the file has at that moment, even when
            // another process has extended it meanwhile. The umask narrows the 0666 of a new file,
            // and O_CLOEXEC keeps the descriptor out of programs started by exec.
            const int fd = ::open(name.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
            if (fd < 0)
                throw std::runtime_error("cannot open for appending (errno " + std::to_string(errno) + ")");
            std::size_t written = 0;
            int error = 0;
            // write may take fewer bytes than it is offered. Of 10 bytes with 6 taken, the next
            // turn starts at offset 6 and asks for 4. An empty text skips the loop, yet the file
            // has been created by then.
            while (written < bytes.size()) {
                const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
                // A signal came before anything was written, so the same range is tried again.
                if (n < 0 && errno == EINTR)
                    continue;
                // Leaves the loop instead of throwing, so that the descriptor is still closed
                // below. errno is saved now because close may change it.
                if (n < 0) {
                    error = errno;
                    break;
                }
                written += static_cast<std::size_t>(n);
            }
            // Some file systems report a delayed write failure only on close. An earlier write
            // error is kept, being the first cause.
            if (::close(fd) != 0 && error == 0)
                error = errno;
            // Bytes written before the failure stay in the file, unlike in qxBackup_SaveFileUtf8,
            // which replaces the content as a whole.
            if (error != 0)
                throw std::runtime_error("cannot append (errno " + std::to_string(error) + ")");
        });
        return nullptr;
    });
}

QX_EXPORT const wchar_t* qxBackup_FileExists(const wchar_t* path)
{
    const std::wstring message = L"[qxBackup_FileExists] Can't launch for " + shown(path);
    api::ExportShape shape;
    shape.traceName = "qxBackup_FileExists";
    shape.pending = api::Pending::Ignore;
    shape.code = L"0";
    shape.criticity = L"ERROR";
    shape.message = message.c_str();
    return api::runExport(shape, [&]() -> const wchar_t* {
        struct stat status;
        const std::string name = qx::tools::narrowPath(api::text(path));
        // lstat looks at the last name itself and doesn't follow a link, so a link whose target is
        // gone still answers "true", as does a folder.
        if (::lstat(name.c_str(), &status) == 0)
            return L"true";
        // ENOTDIR means a part of the path is not a folder, as in "/a/file.txt/b", so nothing can
        // exist there. Other errors, such as a folder that may not be searched, don't settle the
        // question and are failures rather than "false".
        if (errno == ENOENT || errno == ENOTDIR)
            return L"false";
        throw std::runtime_error("cannot look (errno " + std::to_string(errno) + ")");
    });
}

QX_EXPORT const wchar_t* qxBackup_CopyFile(const wchar_t* source, const wchar_t* destination)
{
    const std::wstring message = L"[qxBackup_CopyFile] Can't copy " + shown(source) + L" to " + shown(destination);
    api::ExportShape shape =
        api::refusingShape("qxBackup_CopyFile", L" from CopyFile", message.c_str(), L"0", L"ERROR");
    return api::runExport(shape, [&]() -> const wchar_t* {
        const std::wstring from = api::text(source);
        const std::wstring to = api::text(destination);
        // Both ends are checked before copy_file runs, so a refused destination leaves nothing
        // half done.
        refuseProtected(from);
        refuseProtected(to);
        qx::tools::FileSystemTools::copy_file(from, to);
        return nullptr;
    });
}

QX_EXPORT const wchar_t* qxBackup_DeleteFileOrFolder(const wchar_t* path)
{
    const std::wstring message = L"[qxBackup_DeleteFileOrFolder] Can't remove " + shown(path);
    api::ExportShape shape = api::refusingShape("qxBackup_DeleteFileOrFolder", L" from DeleteFileOrFolder",
                                                message.c_str(), L"0", L"ERROR");
    return api::runExport(shape, [&]() -> const wchar_t* {
        const std::wstring target = api::text(path);
        // Must stay ahead of remove, which can't be taken back.
        refuseProtected(target);
        qx::tools::FileSystemTools::remove(target);
        return nullptr;
    });
}

QX_EXPORT const wchar_t* qxBackup_CreateFolder(const wchar_t* path)
{
    const std::wstring message = L"[qxBackup_CreateFolder] Can't create folder " + shown(path);
    api::ExportShape shape =
        api::refusingShape("qxBackup_CreateFolder", L" from CreateFolder", message.c_str(), L"0", L"ERROR");
    return api::runExport(shape, [&]() -> const wchar_t* {
        qx::tools::FileSystemTools::create_directories(api::text(path));
        return nullptr;
    });
}

// Success means that the copy was handed to a thread, not that it has finished. A failure after
// that point is told through the application's event queue, not by this answer.
QX_EXPORT const wchar_t* qxBackup_ThreadCopyFile(const wchar_t* source, const wchar_t* destination)
{
    api::ExportShape shape;
    shape.context = L" from ThreadCopyFile";
    shape.message = L"Cant launch qxBackup_ThreadCopyFile";
    return api::runExport(shape, [&]() -> const wchar_t* {
        qx::dbg::Log log("qxBackup_ThreadCopyFile");
        const std::wstring from = api::text(source);
        const std::wstring to = api::text(destination);
        if (from == to) {
            // This replaces the provisional error with a more exact one. The shape has no
            // failureMessage, so runExport's catch leaves it in place and returns it.
            api::setLastError(L"1", L"FATAL", L"Source and destination must be different");
            throw api::BadArgument("same source and destination");
        }
        refuseProtected(from);
        refuseProtected(to);
        try {
            // The destination's folder must take a new file: a probe made
            // there exclusively (never through a link, never over a file
            // that is there) and removed at once.
            const fs::path folder = fs::path(qx::tools::narrowPath(to)).parent_path();
            // The name is "~" and the current UTC time to the second. If that name is taken, the
            // open fails instead of touching what is there.
            const fs::path probe =
                folder / ("~" + boost::posix_time::to_iso_string(boost::posix_time::second_clock::universal_time()));
            const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
            if (fd < 0) {
                log << "error file not good";
                throw std::runtime_error("the destination folder takes no file");
            }
            ::close(fd);
            ::unlink(probe.c_str());

            // With an error_code, file_size reports a failure instead of throwing. A source whose
            // size can't be read skips the space check, and it is left to the copy to report the
            // trouble.
            boost::system::error_code error;
            const std::uintmax_t size = fs::file_size(qx::tools::narrowPath(from), error);
            // The refusal needs a known size and a 0 from space(). A size equal to the available
            // space passes; one byte more is refused.
            std::uint64_t capacity = 0, available = 0;
            if (!error && qx::platform::VolumesEnv::volumes()->space(folder.string(), capacity, available) == 0 &&
                size > available) {
                log << "error : not enough free space in target";
                throw std::runtime_error("not enough free space");
            }
            // The copy holds the queue its failure is told on.
            api::CopyThreads::start(api::ThreadCopyFile(from, to, Application::getInstance().getEventQueue()));
        } catch (...) {
            log << "exception caught";
            throw;
        }
        return nullptr;
    });
}
