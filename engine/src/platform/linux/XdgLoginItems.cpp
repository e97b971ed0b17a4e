/*
 * Keeps login items as .desktop files in the user's autostart folder. entries() reads the folder
 * in sorted order, and list(), add() and remove() all build on it, so a position means the same in
 * each. add() checks its arguments, picks a file that is either the item's own or unused, and
 * writes it through replaceFile(). What it writes, readEntry() must be able to read back, so each
 * escaping function has a counterpart that undoes it. Nothing is cached between calls; the folder
 * holds the only state.
 */
#include "platform/linux/XdgLoginItems.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <pwd.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace qx {
namespace platform {

namespace {

const char* const kGroup = "[Desktop Entry]";
// Holds the item's path as it was given. Exec cannot serve for that, since for a bundle it names a
// program inside.
const char* const kPathKey = "X-qxBackup-Path";
const char* const kHiddenKey = "X-qxBackup-Hidden";

// Unlike a plain getenv(), an empty HOME is treated as unset and the password database is asked.
std::string homeFolder()
{
    if (const char* home = std::getenv("HOME"))
        if (*home)
            return home;
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
    struct passwd pw;
    struct passwd* found = nullptr;
    if (::getpwuid_r(::geteuid(), &pw, buffer.data(), buffer.size(), &found) == 0 && found && pw.pw_dir)
        return pw.pw_dir;
    return std::string();
}

bool hasControlCharacter(const std::string& text)
{
    // A line break in a path would end its line in the entry and begin another key. The cast keeps
    // UTF-8 bytes above 0x7f from comparing as negative and so being taken for control characters.
    return std::any_of(text.begin(), text.end(), [](char c) {
        unsigned char u = static_cast<unsigned char>(c);
        return u < 0x20 || u == 0x7f;
    });
}

bool endsWith(const std::string& text, const std::string& tail)
{
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

std::string withoutTrailingSlashes(std::string path)
{
    // The size test keeps "/" itself from becoming empty.
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

std::string baseName(const std::string& path)
{
    // "/Apps/Foo.app/" gives "Foo.app", and "/" gives an empty name.
    std::string p = withoutTrailingSlashes(path);
    size_t slash = p.rfind('/');
    return slash == std::string::npos ? p : p.substr(slash + 1);
}

// A value of type string: backslashes doubled, a leading space kept as \s.
std::string escapeValue(const std::string& value)
{
    std::string out;
    for (size_t i = 0; i < value.size(); ++i) {
        // The space needs its escape only in first place, because readers such as readEntry() skip
        // spaces after the "=".
        char c = value[i];
        if (c == '\\')
            out += "\\\\";
        else if (c == ' ' && i == 0)
            out += "\\s";
        else
            out += c;
    }
    return out;
}

std::string unescapeValue(const std::string& value)
{
    std::string out;
    for (size_t i = 0; i < value.size(); ++i) {
        // A backslash at the very end has nothing to escape and is kept.
        if (value[i] != '\\' || i + 1 == value.size()) {
            out += value[i];
            continue;
        }
        char c = value[++i];
        switch (c) {
        case 's':
            out += ' ';
            break;
        case 'n':
            out += '\n';
            break;
        case 't':
            out += '\t';
            break;
        case 'r':
            out += '\r';
            break;
        default:
            out += c;
            break; // "\\" and anything unknown: the character itself
        }
    }
    return out;
}

// One Exec argument: always quoted, so spaces and quotes in the path are
// plain characters; "%" is doubled so it is not read as a field code.
std::string quoteExecArgument(const std::string& argument)
{
    std::string out = "\"";
    for (char c : argument) {
        // The argument 50% $x becomes "50%% \$x" with its quotes. The backslash added here is
        // doubled later by escapeValue(), as the whole Exec line is a string value too.
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            out += '\\';
        if (c == '%')
            out += '%';
        out += c;
    }
    out += '"';
    return out;
}

// Undoes quoteExecArgument() for the first argument and ignores the rest: "/opt/50%% off" --quiet
// gives /opt/50% off. It expects text that unescapeValue() has already treated.
std::string firstExecArgument(const std::string& exec)
{
    std::string out;
    size_t i = 0;
    while (i < exec.size() && exec[i] == ' ')
        ++i;
    if (i < exec.size() && exec[i] == '"') {
        for (++i; i < exec.size() && exec[i] != '"'; ++i) {
            // Steps over the backslash, so an escaped quote is taken as a character and does not
            // end the argument.
            if (exec[i] == '\\' && i + 1 < exec.size())
                ++i;
            out += exec[i];
        }
    } else {
        for (; i < exec.size() && exec[i] != ' '; ++i)
            out += exec[i];
    }
    std::string decoded;
    for (size_t k = 0; k < out.size(); ++k) {
        decoded += out[k];
        // Only a doubled "%" is reduced. A single one, as in %U, is kept.
        if (out[k] == '%' && k + 1 < out.size() && out[k + 1] == '%')
            ++k;
    }
    return decoded;
}

// Reads one entry, also one written by another program. It fails when neither the path key nor
// Exec yields a path, and item is then left unchanged.
bool readEntry(const std::string& file, LoginItem& item)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return false;
    std::string line, exec, path, hidden;
    bool inGroup = false;
    size_t lines = 0;
    // The limit bounds the work on a huge file that only looks like an entry.
    while (std::getline(in, line) && ++lines < 10000) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!line.empty() && line[0] == '[') {
            // Other groups may have an Exec of their own, which must not be taken for the entry's.
            inGroup = line == kGroup;
            continue;
        }
        size_t eq = line.find('=');
        if (!inGroup || line.empty() || line[0] == '#' || eq == std::string::npos)
            continue;
        std::string key = line.substr(0, eq);
        // Spaces on both sides of the "=" are not part of key or value.
        while (!key.empty() && key.back() == ' ')
            key.pop_back();
        size_t start = line.find_first_not_of(' ', eq + 1);
        std::string value = start == std::string::npos ? std::string() : line.substr(start);
        // The first occurrence of a key counts.
        if (key == "Exec" && exec.empty())
            exec = unescapeValue(value);
        else if (key == kPathKey && path.empty())
            path = unescapeValue(value);
        else if (key == kHiddenKey && hidden.empty())
            hidden = value;
    }
    // Entries made elsewhere lack the path key, so the program they start stands for the item.
    if (path.empty())
        path = firstExecArgument(exec);
    if (path.empty())
        return false;
    item.path = path;
    item.hidden = hidden == "true";
    return true;
}

// Builds a file name from the item's name: "/Apps/My App.app" gives "My_App". Each byte outside
// the plain set becomes one "_", so a two-byte UTF-8 letter gives two.
std::string fileNameStem(const std::string& path)
{
    std::string name = baseName(path);
    if (endsWith(name, ".app"))
        name.resize(name.size() - 4);
    std::string out;
    for (char c : name) {
        bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                     c == '_' || c == '.';
        out += plain ? c : '_';
    }
    // entries() passes over names that begin with a dot, so ".tool" becomes "item.tool" and an
    // empty name "item".
    if (out.empty() || out[0] == '.')
        out = "item" + out;
    return out;
}

bool writeAll(int fd, const std::string& bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        // write() may take only part of the bytes, so the loop goes on from where it stopped.
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

bool makeFolders(const std::string& folder)
{
    struct stat st;
    if (::stat(folder.c_str(), &st) == 0)
        return S_ISDIR(st.st_mode);
    size_t slash = folder.rfind('/');
    // Parents are made first. The recursion ends at a folder that exists, or at a slash in first
    // place.
    if (slash != std::string::npos && slash > 0 && !makeFolders(folder.substr(0, slash)))
        return false;
    // EEXIST is accepted because another process may have made the folder since the stat().
    return ::mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST;
}

// Writes the file under a temporary name beside it and renames it into place.
int replaceFile(const std::string& file, const std::string& content)
{
    // The temporary file lies in the same folder because rename() replaces a file in one step only
    // within a file system. Its name does not end in ".desktop", so entries() ignores it.
    std::string temp = file + ".XXXXXX";
    std::vector<char> name(temp.begin(), temp.end());
    name.push_back('\0');
    int fd = ::mkstemp(name.data());
    if (fd < 0)
        return LoginItems::ioErr;
    // The mask can only be read by setting it, so it is put back at once. It is needed because
    // mkstemp() makes the file 0600: a mask of 022 leads to 0644, one of 077 to 0600.
    mode_t mask = ::umask(0);
    ::umask(mask);
    // The data is synced before the rename, so that a crash does not leave the final name on an
    // incomplete file.
    bool ok = ::fchmod(fd, 0644 & ~mask) == 0 && writeAll(fd, content) && ::fsync(fd) == 0;
    // close() comes first in the expression so that it runs even after a failure, and its own
    // error counts too.
    ok = (::close(fd) == 0) && ok;
    if (ok && ::rename(name.data(), file.c_str()) == 0)
        return LoginItems::noErr;
    ::unlink(name.data());
    return LoginItems::ioErr;
}

} // namespace

std::string XdgLoginItems::autostartFolder()
{
    const char* config = std::getenv("XDG_CONFIG_HOME");
    std::string base;
    // A relative XDG_CONFIG_HOME is ignored in favour of ~/.config.
    if (config && config[0] == '/')
        base = config;
    else {
        std::string home = homeFolder();
        if (home.empty())
            return std::string();
        base = home + "/.config";
    }
    return withoutTrailingSlashes(base) + "/autostart";
}

// Finds what to start for an item: for a folder named *.app a program in its Contents/MacOS,
// otherwise the path itself. "/Apps/Foo.app" leads to "/Apps/Foo.app/Contents/MacOS/Foo" when that
// exists.
std::string XdgLoginItems::programFor(const std::string& path)
{
    std::string bundle = withoutTrailingSlashes(path);
    struct stat st;
    if (endsWith(bundle, ".app") && ::stat(bundle.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        std::string name = baseName(bundle);
        const std::string folder = bundle + "/Contents/MacOS/";
        const std::string named = folder + name.substr(0, name.size() - 4);
        if (::lstat(named.c_str(), &st) == 0)
            return named;
        // A bundle renamed by hand keeps its program's own name: the one
        // file in the folder. (The installer names its program.)
        std::string only;
        if (DIR* dir = ::opendir(folder.c_str())) {
            int count = 0;
            while (struct dirent* e = ::readdir(dir)) {
                const std::string n = e->d_name;
                if (n == "." || n == "..")
                    continue;
                // lstat() does not follow links, so only real files are counted, not links or
                // folders.
                if (::lstat((folder + n).c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
                    only = folder + n;
                    ++count;
                }
            }
            ::closedir(dir);
            if (count == 1)
                return only;
        }
        // With no file or several there is no clear choice, so the expected name is returned
        // although nothing was found there.
        return named;
    }
    return path;
}

int XdgLoginItems::entries(std::vector<Entry>& out)
{
    out.clear();
    std::string folder = autostartFolder();
    if (folder.empty())
        return ioErr;
    DIR* dir = ::opendir(folder.c_str());
    // A folder that does not exist yet means no login items, which is success with an empty list.
    if (!dir)
        return errno == ENOENT ? static_cast<int>(noErr) : static_cast<int>(ioErr);
    std::vector<std::string> names;
    while (struct dirent* e = ::readdir(dir)) {
        std::string name = e->d_name;
        if (name[0] != '.' && endsWith(name, ".desktop"))
            names.push_back(name);
    }
    ::closedir(dir);
    // readdir() promises no order. Sorting gives list() and remove() the same positions as long as
    // the folder does not change.
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        Entry entry;
        entry.file = folder + "/" + name;
        struct stat st;
        // stat() follows links, so an entry that is a link to a regular file counts. A broken link
        // is skipped.
        if (::stat(entry.file.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
            continue;
        if (readEntry(entry.file, entry.item))
            out.push_back(entry);
    }
    return noErr;
}

int XdgLoginItems::list(std::vector<LoginItem>& items)
{
    items.clear();
    std::vector<Entry> all;
    int status = entries(all);
    for (const Entry& e : all)
        items.push_back(e.item);
    return status;
}

int XdgLoginItems::add(const std::string& path, bool hidden, const std::string& program)
{
    if (path.empty() || path[0] != '/' || hasControlCharacter(path))
        return paramErr;
    // The added slash makes the prefix test stop at a folder border: with "/Apps/Foo.app", a
    // program in "/Apps/Foo.appx" is refused. The test compares text only, so ".." parts, which
    // could lead out again, are refused as well.
    const std::string inside = withoutTrailingSlashes(path) + "/";
    if (!program.empty() && (hasControlCharacter(program) || program.size() <= inside.size() ||
                             program.compare(0, inside.size(), inside) != 0 ||
                             program.find("/../") != std::string::npos || endsWith(program, "/..")))
        return paramErr;
    struct stat st;
    if (::stat(path.c_str(), &st) != 0)
        return fnfErr;
    // lstat() makes a symbolic link fail here even when it leads to a regular file.
    if (!program.empty() && (::lstat(program.c_str(), &st) != 0 || !S_ISREG(st.st_mode)))
        return fnfErr;
    std::string folder = autostartFolder();
    if (folder.empty() || !makeFolders(folder))
        return ioErr;

    std::vector<Entry> all;
    int status = entries(all);
    if (status != noErr)
        return status;
    // The entry already made for this path is rewritten; otherwise the
    // application's name is used, numbered when another item holds it.
    std::string file;
    const std::string wanted = withoutTrailingSlashes(path);
    for (const Entry& e : all)
        if (withoutTrailingSlashes(e.item.path) == wanted) {
            // Reusing this file keeps one entry per path, so a second add() changes the hidden
            // flag or program instead of adding an item.
            file = e.file;
            break;
        }
    if (file.empty()) {
        std::string stem = fileNameStem(path);
        for (int n = 1; n < 1000 && file.empty(); ++n) {
            // Tries Foo.desktop, then Foo-2.desktop, and so on up to Foo-999.desktop.
            std::string candidate =
                folder + "/" + stem + (n == 1 ? "" : "-" + std::to_string(n)) + ".desktop";
            // lstat() also sees a broken link, so its name counts as taken. Only ENOENT shows that
            // a name is free.
            if (::lstat(candidate.c_str(), &st) != 0 && errno == ENOENT)
                file = candidate;
        }
        if (file.empty())
            return ioErr;
    }

    std::string name = baseName(path);
    if (endsWith(name, ".app"))
        name.resize(name.size() - 4);
    std::ostringstream content;
    // Exec is escaped twice, first as a quoted argument and then as a string value. One backslash
    // in the path thus becomes two and then four, and readEntry() undoes the steps in reverse
    // order.
    content << kGroup << "\n"
            << "Type=Application\n"
            << "Name=" << escapeValue(name) << "\n"
            << "Exec=" << escapeValue(quoteExecArgument(program.empty() ? programFor(path) : program)) << "\n"
            << "Terminal=false\n"
            << kPathKey << "=" << escapeValue(path) << "\n"
            << kHiddenKey << "=" << (hidden ? "true" : "false") << "\n";
    return replaceFile(file, content.str());
}

// Takes an index into a fresh listing, in the sorted order list() returns. Entries that
// readEntry() refuses are not counted.
int XdgLoginItems::remove(size_t position)
{
    std::vector<Entry> all;
    int status = entries(all);
    if (status != noErr)
        return status;
    if (position >= all.size())
        return illegalIndex;
    // A file that has already gone is the result asked for, so ENOENT is no error.
    if (::unlink(all[position].file.c_str()) != 0 && errno != ENOENT)
        return ioErr;
    return noErr;
}

} // namespace platform
} // namespace qx
