// What the sanitizers are told of Qt's own faults, compiled into every test
// program and the screenshot tool. The runtimes call these functions when
// they are present; otherwise nothing calls them.
//
// Address sanitizer (leaks): Qt 5.15's offscreen platform never destroys
// its screen (with its private object, its weak pointers and its entry in
// the window system). Qt is built without frame pointers, so only the
// allocating function can be named; each of these allocations is then only
// ever an indirect leak, and a leaked object of ours still shows as a
// direct one. On a real display the screenshot tool goes through Qt's xcb
// platform, whose session-bus connection leaves one buffer of libdbus, and
// whose GLX window integration has Mesa's GLX load its software driver
// (swrast_dri.so): the driver keeps a block in a global it fills once and is
// unloaded when the display closes, which leaves the block unreachable. Its
// own frames have no name after the unload, so the tool unwinds each
// allocation in full (slower, which only this tool pays) and the block is
// known by the GLX frames below the driver's.
//
// Thread sanitizer: Qt Test's watchdog thread waits on a QWaitCondition that
// Qt destroys after joining it through its own futex, which the sanitizer
// cannot see. An event posted from another thread reaches the receiving
// thread's queue under Qt's futex-based mutex too, so the event's deletion
// there (in Qt's loop, after the receiver ran) looks unordered against its
// making by the poster; what the event carries must still be handed over
// in a way the sanitizer sees.
//
// The thread sanitizer sees Qt's and GLib's code only where it calls the C
// library directly (the frame it names above the interceptor), and none of
// their own locks (futex-based). The program never calls GLib itself.

extern "C" {

__attribute__((visibility("default"), used)) const char* __lsan_default_suppressions()
{
    return "leak:libqoffscreen.so\n"
           "leak:QScreen::QScreen\n"
           "leak:QPlatformScreen::QPlatformScreen\n"
           "leak:QWindowSystemInterface::handleScreenAdded\n"
           "leak:QtSharedPointer::ExternalRefCountData::getAndRef\n"
           "leak:QObject::QObject\n"
           "leak:libdbus-1.so\n"
           // QtWebKit keeps its page caches and JavaScript heap for the process.
           "leak:libQt5WebKit.so\n"
#ifdef QX_SANITIZER_NOTES_XCB
           // Mesa's software driver, loaded through GLX and unloaded at the display's close.
           "leak:libGLX_mesa.so\n"
#endif
        ;
}

#ifdef QX_SANITIZER_NOTES_XCB
// The environment's options still win (LSAN_OPTIONS, ASAN_OPTIONS).
__attribute__((visibility("default"), used)) const char* __lsan_default_options()
{
    return "fast_unwind_on_malloc=0";
}
#endif

// The longest history of accesses per thread (7; the default is 2) keeps
// the earlier access's stack of a race that Qt's threads take long to reach,
// so that the lines below can recognise it (TSAN_OPTIONS can still set it).
__attribute__((visibility("default"), used)) const char* __tsan_default_options()
{
    return "history_size=7";
}

__attribute__((visibility("default"), used)) const char* __tsan_default_suppressions()
{
    return
        // Qt Test's watchdog: its wait condition, destroyed after a join through Qt's futex.
        "race:QWaitCondition::~QWaitCondition\n"
        "race:QTest::qRun\n"
        // A posted event deleted by the receiving thread's loop, queued under Qt's futex mutex.
        "race:QCoreApplicationPrivate::sendPostedEvents\n"
        // GLib's D-Bus worker and thread pool (the keychain's Secret Service), on GLib's own locks.
        "race:libglib-2.0.so.0\n"
        "race:libgio-2.0.so.0\n"
        // Qt's global thread pool, which converts and scales large images in slices for Qt's own
        // code (the program uses no QThreadPool): its tasks, its thread list and QtGui's slices.
        "race:QThreadPoolPrivate::enqueueTask\n"
        "race:QRunnable::create\n"
        "race:QListData::realloc_grow\n"
        "race:QThreadPoolPrivate::reset\n"
        "race:libQt5Gui.so.5\n"
#ifdef QX_SANITIZER_NOTES_XCB
        // The screenshot tool on xcb: Qt starts its own threads (the D-Bus connection, whose type
        // registrations every lookup reads; the image-conversion pool; the xcb event reader) and hands
        // over to them under its futex locks; only accesses Qt's code makes itself are passed over.
        "race:libQt5Core.so.5\n"
        "race:libQt5DBus.so.5\n"
        "race:libQt5XcbQpa.so.5\n"
        "race:libxcb.so.1\n"
#endif
        ;
}

} // extern "C"

// Thread sanitizer: the threads Qt starts for itself (QThread::start, from
// Qt's own code: the web view's network thread, the network-bearer and D-Bus
// threads its network manager brings, the file dialog's gatherer, the thread
// pool, Qt Test's watchdog) run Qt's code only and take work from the other
// threads under Qt's futex locks (queued calls, its type registry), so every
// access they make races in the sanitizer's eyes. The project starts no
// QThread and moves no object to one (its threads are the engine's
// std::threads, started from the C++ library), so the accesses made on a
// thread Qt starts are Qt's own: they are passed over, and the main thread
// and every thread of the project stay checked. (A suppression cannot name
// these threads: the sanitizer matches only the racing stacks, and in these
// Qt's frames carry no names.)
#if defined(__SANITIZE_THREAD__)
#include <cstring>
#include <dlfcn.h>
#include <pthread.h>

extern "C" void __tsan_ignore_thread_begin();
extern "C" void __tsan_ignore_thread_end();

namespace {

struct QtThreadStart {
    void* (*routine)(void*);
    void* argument;
};

void* startUnchecked(void* start)
{
    const QtThreadStart s = *static_cast<QtThreadStart*>(start);
    delete static_cast<QtThreadStart*>(start);
    __tsan_ignore_thread_begin();
    void* const result = s.routine(s.argument);
    __tsan_ignore_thread_end(); // a thread may not end with accesses ignored
    return result;
}

bool calledFromQtCore(void* caller)
{
    Dl_info info;
    return ::dladdr(caller, &info) != 0 && info.dli_fname != nullptr &&
           std::strstr(info.dli_fname, "/libQt5Core.so") != nullptr;
}

} // namespace

extern "C" __attribute__((visibility("default"))) int pthread_create(pthread_t* thread, const pthread_attr_t* attributes,
                                                                     void* (*routine)(void*), void* argument)
{
    typedef int (*Create)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
    static const Create next = reinterpret_cast<Create>(::dlsym(RTLD_NEXT, "pthread_create"));
    if (!calledFromQtCore(__builtin_return_address(0)))
        return next(thread, attributes, routine, argument);
    QtThreadStart* start = new QtThreadStart{routine, argument};
    const int error = next(thread, attributes, startUnchecked, start);
    if (error != 0)
        delete start;
    return error;
}
#endif
