#pragma once
// The engine's data path and the application path below it, the folder that
// holds the profiles: data path / value of "APP_DATA_PATH" (split at "/"),
// or that value alone, against the current folder, while the data path is
// empty. Both are complete (a relative path is taken against the process's
// current folder) and normalised: "." and ".." elements are folded away
// lexically (links are not followed), a trailing "/" or "/." is dropped and
// repeated separators count as one, so
// "/d/", "/d/." and "/d/x/.." all name "/d"; "/" stays "/".
//
// The application path is computed when first asked for and kept until the
// data path changes: a later change of the key's value is not seen before.
// reInitDataPath with a path whose normal form equals the current one does
// nothing; any other path makes it current and calls every listener once, in
// the order of registration, with the new application path.
//
// Threads: every operation may be called from any thread (the engine's
// worker and unplug watcher read the paths while the caller of the exported
// functions changes them). A small mutex guards the two paths and the
// listener list and is never held while a listener runs or a key is
// resolved; changes are serialised by a second mutex, held while the
// listeners of one change run, so listeners see the changes in order. A
// listener must therefore not call reInitDataPath (it would wait on itself);
// it may read the paths.
//
// Failures: a path that cannot be converted (not valid text) throws
// tools::FileException; the current folder that cannot be read throws
// boost::filesystem::filesystem_error. Nothing is changed then. A listener's
// exception leaves reInitDataPath after the change was made; the listeners
// after it are not called.

#include <boost/thread/mutex.hpp>

#include <functional>
#include <string>
#include <vector>

namespace qx {
namespace app {

class PathProvider {
  public:
    typedef std::function<void(const std::wstring& applicationPath)> Listener;

    // The path made complete and normalised; an empty path stays empty.
    explicit PathProvider(const std::wstring& dataPath);
    virtual ~PathProvider();
    PathProvider(const PathProvider&) = delete;
    PathProvider& operator=(const PathProvider&) = delete;

    std::wstring getDataPath() const;
    std::wstring getApplicationPath() const;
    // Throws std::invalid_argument for an empty listener. Listeners are never
    // removed.
    void registerListener(const Listener& listener);
    void reInitDataPath(const std::wstring& path);

    // The complete and normalised form described above ("" stays "").
    static std::wstring completeAndNormalize(const std::wstring& path);

  private:
    mutable boost::mutex m_mutex; // guards the fields below
    std::wstring m_dataPath;
    mutable std::wstring m_applicationPath;
    std::vector<Listener> m_listeners;
    boost::mutex m_changeMutex; // one reInitDataPath at a time
};

} // namespace app
} // namespace qx
