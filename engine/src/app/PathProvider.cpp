#include "app/PathProvider.h"

#include "coreres/CoreRes.h"
#include "tools/InitWpath.h"
#include "tools/Strings.h"

#include <boost/filesystem/operations.hpp>
#include <boost/filesystem/path.hpp>

#include <stdexcept>
#include <vector>

namespace qx {
namespace app {

namespace fs = boost::filesystem;

namespace {

const tools::InitWpath initWpath;

std::wstring computeApplicationPath(const std::wstring& dataPath)
{
    // Without a data path the key's value stands alone, against the current
    // folder ("." keeps an empty value from naming nothing).
    const fs::path base = dataPath.empty() ? fs::path(L".") : fs::path(dataPath);
    return PathProvider::completeAndNormalize(
        (base / coreres::CoreRes::getLocalizedPath(L"APP_DATA_PATH")).wstring());
}

} // namespace

std::wstring PathProvider::completeAndNormalize(const std::wstring& path)
{
    if (path.empty())
        return path;
    tools::narrowPath(path); // text that is not valid never becomes a path
    const std::wstring complete = path[0] == L'/' ? path : fs::current_path().wstring() + L"/" + path;
    // Folded by hand: Boost's normal form keeps a trailing "." ("/d/" gives
    // "/d/.") and a leading ".." ("/.."), and the same folder must have one
    // name.
    std::vector<std::wstring> parts;
    std::wstring::size_type start = 0;
    while (start <= complete.size()) {
        std::wstring::size_type end = complete.find(L'/', start);
        if (end == std::wstring::npos)
            end = complete.size();
        const std::wstring part = complete.substr(start, end - start);
        if (part == L"..") {
            if (!parts.empty())
                parts.pop_back();
        } else if (!part.empty() && part != L".") {
            parts.push_back(part);
        }
        start = end + 1;
    }
    std::wstring normal;
    for (const std::wstring& part : parts)
        normal += L"/" + part;
    return normal.empty() ? std::wstring(L"/") : normal;
}

PathProvider::PathProvider(const std::wstring& dataPath) : m_dataPath(completeAndNormalize(dataPath)) {}

PathProvider::~PathProvider() = default;

std::wstring PathProvider::getDataPath() const
{
    boost::mutex::scoped_lock lock(m_mutex);
    return m_dataPath;
}

std::wstring PathProvider::getApplicationPath() const
{
    std::wstring dataPath;
    {
        boost::mutex::scoped_lock lock(m_mutex);
        if (!m_applicationPath.empty())
            return m_applicationPath;
        dataPath = m_dataPath;
    }
    // Resolved without the lock: the configuration service has its own.
    const std::wstring computed = computeApplicationPath(dataPath);
    boost::mutex::scoped_lock lock(m_mutex);
    // Kept only while it still belongs to the current data path.
    if (m_dataPath == dataPath && m_applicationPath.empty())
        m_applicationPath = computed;
    return computed;
}

void PathProvider::registerListener(const Listener& listener)
{
    if (!listener)
        throw std::invalid_argument("PathProvider::registerListener: empty listener");
    boost::mutex::scoped_lock lock(m_mutex);
    m_listeners.push_back(listener);
}

void PathProvider::reInitDataPath(const std::wstring& path)
{
    const std::wstring normal = completeAndNormalize(path);
    boost::mutex::scoped_lock change(m_changeMutex);
    std::vector<Listener> listeners;
    {
        boost::mutex::scoped_lock lock(m_mutex);
        if (normal == m_dataPath)
            return;
        m_dataPath = normal;
        m_applicationPath.clear();
        listeners = m_listeners;
    }
    for (const Listener& listener : listeners)
        listener(getApplicationPath());
}

} // namespace app
} // namespace qx
