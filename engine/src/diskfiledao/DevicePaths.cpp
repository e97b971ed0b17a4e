#include "diskfiledao/DevicePaths.h"

namespace qx {
namespace diskfiledao {

std::string DevicePaths::rootText(const path& root)
{
    std::string text = root.string();
    while (text.size() > 1 && text.back() == '/')
        text.pop_back();
    return text;
}

bool DevicePaths::isUnder(const path& file, const path& root)
{
    const std::string r = rootText(root);
    const std::string& f = file.string();
    if (r.empty() || f.compare(0, r.size(), r) != 0)
        return false;
    return f.size() == r.size() || r == "/" || f[r.size()] == '/';
}

DevicePaths::path DevicePaths::below(const path& file, const path& root)
{
    if (!isUnder(file, root))
        return path();
    const std::string r = rootText(root);
    std::string rest = r == "/" ? file.string() : file.string().substr(r.size());
    const std::string::size_type first = rest.find_first_not_of('/');
    rest = first == std::string::npos ? std::string() : rest.substr(first);
    return path("/" + rest);
}

bool DevicePaths::elementsBelow(const path& file, const path& root, std::vector<std::string>& elements)
{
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
    return path(base == "/" ? rest : base + rest);
}

} // namespace diskfiledao
} // namespace qx
