/*
 * Compares and cuts paths purely as text: the file system is not asked, so links are not followed.
 * isUnder decides whether a path belongs to a root, below cuts off what follows it, and
 * elementsBelow and moveUnder work on that remainder.
 */
#include "diskfiledao/DevicePaths.h"

namespace qx {
namespace diskfiledao {

namespace {

// The length of the root's text without the separators at its end ("/"
// keeps its one): every copy's paths pass here several times, so the root is
// measured in place rather than copied.
std::size_t rootLength(const std::string& root)
{
    std::size_t size = root.size();
    // Stops at one character: "/" and "///" both measure 1, and an empty root stays 0, which
    // isUnder refuses.
    while (size > 1 && root[size - 1] == '/')
        --size;
    return size;
}

bool isSlashRoot(const std::string& root, std::size_t size)
{
    return size == 1 && root[0] == '/';
}

} // namespace

std::string DevicePaths::rootText(const path& root)
{
    const std::string& text = root.string();
    return text.substr(0, rootLength(text));
}

bool DevicePaths::isUnder(const path& file, const path& root)
{
    const std::string& r = root.string();
    const std::size_t size = rootLength(r);
    const std::string& f = file.string();
    if (size == 0 || f.compare(0, size, r, 0, size) != 0)
        return false;
    // A path shorter than the root failed the compare, so f[size] is inside the text here. With
    // root "/V/FILES" (8), "/V/FILES2" has '2' at index 8 and is refused. After "/" a name begins
    // at once, hence its own case.
    return f.size() == size || isSlashRoot(r, size) || f[size] == '/';
}

DevicePaths::path DevicePaths::below(const path& file, const path& root)
{
    if (!isUnder(file, root))
        return path();
    const std::string& r = root.string();
    const std::size_t size = rootLength(r);
    const std::string& f = file.string();
    // Skips the whole run of separators after the root: "/V/FILES//a" gives "/a".
    const std::string::size_type first = f.find_first_not_of('/', isSlashRoot(r, size) ? 0 : size);
    std::string rest(1, '/');
    if (first != std::string::npos)
        rest.append(f, first, std::string::npos);
    return path(rest);
}

bool DevicePaths::elementsBelow(const path& file, const path& root, std::vector<std::string>& elements)
{
    // A path outside the root gives an empty text, so the answer is true with nothing added, as
    // for the root itself.
    const std::string rest = below(file, root).string();
    std::string::size_type at = 0;
    while (at < rest.size()) {
        const std::string::size_type start = rest.find_first_not_of('/', at);
        if (start == std::string::npos)
            break;
        std::string::size_type end = rest.find('/', start);
        if (end == std::string::npos)
            end = rest.size();
        std::string element = rest.substr(start, end - start);
        at = end;
        if (element == ".")
            continue;
        if (element == "..")
            return false;
        elements.push_back(std::move(element));
    }
    return true;
}

DevicePaths::path DevicePaths::moveUnder(const path& file, const path& root, const path& newRoot)
{
    if (!isUnder(file, root))
        return file;
    const std::string rest = below(file, root).string();
    if (rest == "/")
        return path(rootText(newRoot));
    const std::string base = rootText(newRoot);
    // rest brings its own "/": joined to "/", "/a" would become "//a".
    return path(base == "/" ? rest : base + rest);
}

} // namespace diskfiledao
} // namespace qx
