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
// platform, whose session-bus connection leaves one buffer of libdbus.
//
// Thread sanitizer: Qt Test's watchdog thread waits on a QWaitCondition that
// Qt destroys after joining it through its own futex, which the sanitizer
// cannot see. An event posted from another thread reaches the receiving
// thread's queue under Qt's futex-based mutex too, so the event's deletion
// there (in Qt's loop, after the receiver ran) looks unordered against its
// making by the poster; what the event carries must still be handed over
// in a way the sanitizer sees.

extern "C" {

__attribute__((visibility("default"), used)) const char* __lsan_default_suppressions()
{
    return "leak:libqoffscreen.so\n"
           "leak:QScreen::QScreen\n"
           "leak:QPlatformScreen::QPlatformScreen\n"
           "leak:QWindowSystemInterface::handleScreenAdded\n"
           "leak:QtSharedPointer::ExternalRefCountData::getAndRef\n"
           "leak:QObject::QObject\n"
           "leak:libdbus-1.so\n";
}

__attribute__((visibility("default"), used)) const char* __tsan_default_suppressions()
{
    return "race:QWaitCondition::~QWaitCondition\n"
           "race:QTest::qRun\n"
           "race:QCoreApplicationPrivate::sendPostedEvents\n";
}

} // extern "C"
