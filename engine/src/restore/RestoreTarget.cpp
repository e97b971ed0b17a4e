/*
 * Works out a restore target by splitting the item's path, its root and the destination into
 * components, matching them one by one, and joining what is left onto a base. The flow in compute
 * is: choose the base and the prefix to strip, put the item's name last, check each remaining
 * component, then join. Each refusal, failed text conversions included, leaves as TargetRefused.
 * Nothing here touches the disk, so links and existing files are not considered.
 */
#include "restore/RestoreTarget.h"

#include "tools/Strings.h"

namespace qx {
namespace restore {

namespace {

typedef std::vector<std::wstring> Parts;

// The components of `path` that follow `prefix`, when `prefix` is a leading
// run of its components; refused otherwise.
Parts below(const Parts& path, const Parts& prefix, const char* what)
{
    // The length check keeps path[i] in range below. Whole components are compared, so "/a/bc" is
    // not below "/a/b".
    if (path.size() < prefix.size())
        throw RestoreTarget::TargetRefused(std::string("the item does not lie below ") + what);
    for (Parts::size_type i = 0; i < prefix.size(); ++i)
        if (path[i] != prefix[i])
            throw RestoreTarget::TargetRefused(std::string("the item does not lie below ") + what);
    return Parts(path.begin() + static_cast<Parts::difference_type>(prefix.size()), path.end());
}

std::wstring joined(const std::wstring& base, const Parts& parts)
{
    std::wstring out = base;
    for (const std::wstring& part : parts) {
        // A base of "/" gets no second separator, and an empty base stays relative: "" with "a"
        // and "b" gives "a/b".
        if (!out.empty() && out[out.size() - 1] != L'/')
            out += L'/';
        out += part;
    }
    return out;
}

boost::filesystem::path toPath(const std::wstring& text)
{
    try {
        return boost::filesystem::path(qx::tools::narrowPath(text));
    } catch (const std::exception&) {
        throw RestoreTarget::TargetRefused("the item's path is not valid text");
    }
}

} // namespace

std::vector<std::wstring> RestoreTarget::components(const std::wstring& path)
{
    Parts out;
    std::wstring::size_type i = 0;
    while (i < path.size()) {
        const std::wstring::size_type j = path.find(L'/', i);
        const std::wstring::size_type end = j == std::wstring::npos ? path.size() : j;
        if (end > i)
            out.push_back(path.substr(i, end - i));
        // Steps over the separator; after the last piece this passes the end and stops the loop.
        // "//a/" yields just "a".
        i = end + 1;
    }
    return out;
}

bool RestoreTarget::isPlainName(const std::wstring& name)
{
    return !name.empty() && name != L"." && name != L".." && name.find(L'/') == std::wstring::npos &&
           name.find(L'\0') == std::wstring::npos;
}

boost::filesystem::path RestoreTarget::compute(const std::string& destination, const std::wstring& rootPath,
                                               const std::wstring& uri, const std::wstring& name,
                                               const std::wstring& sourceRoot, bool cubeforge, bool folder)
{
    // A text that does not convert is refused by the path forms, so "???"
    // never becomes a folder.
    std::wstring wideDestination;
    try {
        wideDestination = qx::tools::widenPath(destination);
    } catch (const std::exception&) {
        throw TargetRefused("the destination is not valid text");
    }
    const Parts uriParts = components(uri);
    Parts relative;
    std::wstring base;
    if (wideDestination.empty()) {
        relative = below(uriParts, components(rootPath), "the backup's root");
        base = L"/";
    } else {
        Parts destinationParts;
        for (const std::wstring& part : components(wideDestination))
            if (part != L".")
                destinationParts.push_back(part);
        // Splitting drops the leading separator, so it is put back here: "/r//./a/" becomes
        // "/r/a", while "./" ends up empty and turns into ".".
        base = wideDestination[0] == L'/' ? L"/" : std::wstring();
        base = joined(base, destinationParts);
        if (base.empty())
            base = L".";
        if (cubeforge) {
            // With root "/b", "/b/C/docs/x" leaves C, docs, x and then docs/x. An item directly
            // below the root leaves nothing.
            relative = below(uriParts, components(rootPath), "the backup's root");
            if (!relative.empty())
                relative.erase(relative.begin());
        } else {
            relative = below(uriParts, components(sourceRoot), "the restored folder");
        }
    }
    // Must come before back(), which is undefined on an empty vector.
    if (relative.empty()) {
        if (!folder)
            throw TargetRefused("a file cannot take the place of the destination");
        return toPath(base);
    }
    // Replaced before the loop, so the name is checked like the other components.
    relative.back() = name;
    for (const std::wstring& part : relative)
        if (!isPlainName(part))
            throw TargetRefused("the item's path holds a component that is not a plain name");
    return toPath(joined(base, relative));
}

} // namespace restore
} // namespace qx
