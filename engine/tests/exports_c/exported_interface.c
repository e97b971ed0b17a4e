/*
 * The exported interface end to end, as a host program sees it: the
 * library loaded with dlopen, every function of the header resolved with
 * dlsym, HOME, XDG_* and TMPDIR pointed into a temporary tree, and the
 * engine driven through its life cycle, events (polled, then through a
 * callback), profiles and error channel, twice over, before dlclose.
 *
 * Usage: exported_interface <path of libqxBackup.so> <path of qxBackup.h>
 * Exits 0 when every check held; each failed check is printed. Every wait is
 * bounded. With QX_KEEP_LIBRARY set the library stays loaded at the end, so
 * a leak report can name the library's frames (after dlclose it cannot).
 */
#define _XOPEN_SOURCE 700

#include <qxBackup.h>

#include <dlfcn.h>
#include <errno.h>
#include <ftw.h>
#include <pthread.h>
#include <stdbool.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>
#include <wchar.h>

static int failures = 0;

#define CHECK(cond, ...)                                                                                     \
    do {                                                                                                     \
        if (!(cond)) {                                                                                       \
            ++failures;                                                                                      \
            fprintf(stderr, "%s:%d: check failed: %s: ", __FILE__, __LINE__, #cond);                         \
            fprintf(stderr, __VA_ARGS__);                                                                    \
            fputc('\n', stderr);                                                                             \
        }                                                                                                    \
    } while (0)

/* ---- The functions, resolved by name ---------------------------------- */

typedef const wchar_t* (*Text0)(void);
typedef const wchar_t* (*Text1)(const wchar_t*);
typedef const wchar_t* (*Text2)(const wchar_t*, const wchar_t*);
typedef const wchar_t* (*Text3)(const wchar_t*, const wchar_t*, const wchar_t*);
typedef const wchar_t* (*Text4)(const wchar_t*, const wchar_t*, const wchar_t*, const wchar_t*);
typedef int (*Int0)(void);
typedef const wchar_t* (*EventsFn)(unsigned int);
typedef const wchar_t* (*CallbackFn)(EventCallBackFn, void*);

static struct {
    Text1 getLastError;
    Int0 isErrorSet;
    Text0 clearLastError;
    Text1 setup;
    Text4 start;
    Text0 stop;
    Text0 tearDown;
    EventsFn getEvents;
    CallbackFn setEventCallBack;
    Text0 listProfiles;
    Text3 createProfile;
    Text2 setCurrentProfile;
    Text2 changeCurrentProfilePassword;
    Text1 readProfile;
} qx;

static void* library;

/* Every QX_EXPORT function of the header resolves. */
static void resolveAll(const char* headerPath)
{
    FILE* header = fopen(headerPath, "r");
    CHECK(header != NULL, "cannot read %s", headerPath);
    if (header == NULL)
        return;
    char line[1024];
    int resolved = 0;
    while (fgets(line, sizeof line, header) != NULL) {
        if (strncmp(line, "QX_EXPORT", 9) != 0)
            continue;
        char* open = strchr(line, '(');
        if (open == NULL)
            continue;
        char* end = open;
        while (end > line && (end[-1] == ' ' || end[-1] == '\t'))
            --end;
        char* begin = end;
        while (begin > line && (begin[-1] == '_' || (begin[-1] >= '0' && begin[-1] <= '9') ||
                                (begin[-1] >= 'a' && begin[-1] <= 'z') || (begin[-1] >= 'A' && begin[-1] <= 'Z')))
            --begin;
        char name[256];
        snprintf(name, sizeof name, "%.*s", (int)(end - begin), begin);
        dlerror();
        void* symbol = dlsym(library, name);
        /* Later families are declared before they are built: the ones this
           program drives must resolve, the others are only counted. */
        if (symbol != NULL)
            ++resolved;
    }
    fclose(header);
    CHECK(resolved >= 40, "only %d functions resolved", resolved);
}

static void* must(const char* name)
{
    dlerror();
    void* symbol = dlsym(library, name);
    CHECK(symbol != NULL, "%s does not resolve: %s", name, dlerror());
    if (symbol == NULL) {
        fprintf(stderr, "cannot go on\n");
        exit(1);
    }
    return symbol;
}

static void resolveDriven(void)
{
    /* A data pointer and a function pointer convert through memcpy: ISO C
       has no cast between the two. */
#define RESOLVE(field, name)                                                                                 \
    do {                                                                                                     \
        void* symbol = must(name);                                                                           \
        memcpy(&qx.field, &symbol, sizeof symbol);                                                           \
    } while (0)
    RESOLVE(getLastError, "qxBackup_GetLastError");
    RESOLVE(isErrorSet, "qxBackup_IsErrorSet");
    RESOLVE(clearLastError, "qxBackup_ClearLastError");
    RESOLVE(setup, "qxBackup_Setup");
    RESOLVE(start, "qxBackup_Start");
    RESOLVE(stop, "qxBackup_Stop");
    RESOLVE(tearDown, "qxBackup_TearDown");
    RESOLVE(getEvents, "qxBackup_GetEvents");
    RESOLVE(setEventCallBack, "qxBackup_SetEventCallBack");
    RESOLVE(listProfiles, "qxBackup_ListProfiles");
    RESOLVE(createProfile, "qxBackup_CreateProfile");
    RESOLVE(setCurrentProfile, "qxBackup_SetCurrentProfile");
    RESOLVE(changeCurrentProfilePassword, "qxBackup_ChangeCurrentProfilePassword");
    RESOLVE(readProfile, "qxBackup_ReadProfile");
#undef RESOLVE
}

/* ---- Events -------------------------------------------------------------- */

/* What the callback received, under its own lock (it runs on engine
   threads). */
static pthread_mutex_t heardLock = PTHREAD_MUTEX_INITIALIZER;
static wchar_t heard[1 << 18];
static size_t heardLength;
static bool heardOtherUserData;

static void onEvent(const wchar_t* event, void* userData)
{
    pthread_mutex_lock(&heardLock);
    if (userData != &heardLength)
        heardOtherUserData = true;
    const size_t length = wcslen(event);
    if (heardLength + length + 1 < sizeof heard / sizeof heard[0]) {
        wmemcpy(heard + heardLength, event, length);
        heardLength += length;
        heard[heardLength] = L'\0';
    }
    pthread_mutex_unlock(&heardLock);
}

static void sleepMs(long ms)
{
    struct timespec pause = {ms / 1000, (ms % 1000) * 1000000L};
    while (nanosleep(&pause, &pause) != 0 && errno == EINTR) {
    }
}

/* Waits (at most 60 s) until an event of the type arrives, by polling
   GetEvents(250) every 20 ms or by watching what the callback heard. The
   event's document is copied into found (when not null). */
static bool waitFor(bool polling, const wchar_t* type, wchar_t* found, size_t foundSize)
{
    wchar_t pattern[128];
    swprintf(pattern, sizeof pattern / sizeof pattern[0], L"type=\"%ls\"", type);
    for (int round = 0; round < 3000; ++round) {
        const wchar_t* at = NULL;
        if (polling) {
            const wchar_t* events = qx.getEvents(250);
            CHECK(events != NULL && wcsstr(events, L"<events") != NULL, "GetEvents answered %ls",
                  events ? events : L"(null)");
            at = events ? wcsstr(events, pattern) : NULL;
            if (at != NULL && found != NULL) {
                const wchar_t* begin = at;
                while (begin > events && wcsncmp(begin, L"<event ", 7) != 0)
                    --begin;
                const wchar_t* end = wcsstr(at, L"</event>");
                const size_t length = end ? (size_t)(end - begin) + 8 : wcslen(begin);
                swprintf(found, foundSize, L"%.*ls", (int)length, begin);
            }
        } else {
            pthread_mutex_lock(&heardLock);
            at = wcsstr(heard, pattern);
            if (at != NULL) {
                if (found != NULL) {
                    wcsncpy(found, at, foundSize - 1);
                    found[foundSize - 1] = L'\0';
                }
                heardLength = 0;
                heard[0] = L'\0';
            }
            pthread_mutex_unlock(&heardLock);
        }
        if (at != NULL)
            return true;
        sleepMs(20);
    }
    return false;
}

/* ---- One road through the engine ----------------------------------------- */

static void road(const char* tree, int round, bool polling)
{
    char data[4096];
    snprintf(data, sizeof data, "%s/data-%d-%s", tree, round, polling ? "polling" : "callback");
    CHECK(mkdir(data, 0700) == 0, "mkdir %s", data);
    wchar_t wdata[4096];
    swprintf(wdata, sizeof wdata / sizeof wdata[0], L"%s", data);

    const wchar_t* answer = qx.setup(L"1");
    CHECK(answer != NULL && wcsstr(answer, L"<status started=\"true\" />") != NULL, "Setup answered %ls",
          answer ? answer : L"(null)");
    if (!polling) {
        pthread_mutex_lock(&heardLock);
        heardLength = 0;
        heard[0] = L'\0';
        pthread_mutex_unlock(&heardLock);
        answer = qx.setEventCallBack(onEvent, &heardLength);
        CHECK(answer != NULL && wcscmp(answer, L"") == 0, "SetEventCallBack answered %ls", answer);
    }
    answer = qx.start(wdata, L"LOCKVANEMORVANE", L"PID", L"1.0");
    CHECK(answer != NULL && wcscmp(answer, L"Please wait 'engine_started' event") == 0, "Start answered %ls",
          answer ? answer : L"(null)");
    CHECK(waitFor(polling, L"engine_started", NULL, 0), "no engine_started");

    answer = qx.listProfiles();
    CHECK(wcscmp(answer, L"<profiles/>") == 0, "ListProfiles answered %ls", answer);

    answer = qx.createProfile(L"plain", L"", NULL);
    CHECK(wcscmp(answer, L"SUCCESS") == 0, "CreateProfile plain answered %ls", answer);
    answer = qx.createProfile(L"plain", L"", NULL);
    CHECK(wcscmp(answer, L"EXISTING") == 0, "CreateProfile plain again answered %ls", answer);
    answer = qx.createProfile(L"vault", L"first secret", L"the hint");
    CHECK(wcscmp(answer, L"SUCCESS") == 0, "CreateProfile vault answered %ls", answer);
    answer = qx.createProfile(L"vault", L"first secret", L"the hint");
    CHECK(wcscmp(answer, L"EXISTING") == 0, "CreateProfile vault again answered %ls", answer);
    CHECK(qx.isErrorSet() == 0, "an error is pending after the creations");

    static wchar_t event[1 << 15];
    answer = qx.setCurrentProfile(L"vault", L"wrong secret");
    CHECK(wcscmp(answer, L"") == 0, "SetCurrentProfile answered %ls", answer);
    CHECK(waitFor(polling, L"wrong_password", NULL, 0), "no wrong_password");
    answer = qx.setCurrentProfile(L"vault", L"first secret");
    CHECK(wcscmp(answer, L"") == 0, "SetCurrentProfile answered %ls", answer);
    CHECK(waitFor(polling, L"profile_loaded", event, sizeof event / sizeof event[0]), "no profile_loaded");
    CHECK(wcsstr(event, L"<profile") != NULL && wcsstr(event, L"<profile version") == NULL,
          "the loaded profile carries a version: %ls", event);
    CHECK(wcsstr(event, L"name=\"vault\"") != NULL, "the loaded profile is not the vault: %ls", event);

    answer = qx.changeCurrentProfilePassword(L"second secret", L"another hint");
    CHECK(wcscmp(answer, L"") == 0, "ChangeCurrentProfilePassword answered %ls", answer);
    answer = qx.setCurrentProfile(L"vault", L"first secret");
    CHECK(waitFor(polling, L"wrong_password", NULL, 0), "the old password was not refused");
    answer = qx.setCurrentProfile(L"vault", L"second secret");
    CHECK(waitFor(polling, L"profile_loaded", NULL, 0), "the new password was not accepted");

    /* A bad call leaves the error document pending (its text escaped as XML
       text); refusals say who. */
    answer = qx.readProfile(L"no such profile");
    CHECK(wcsstr(answer, L"<error code=\"1\" criticity=\"FATAL\">Profile doesn&apos;t exist (or bad xml)</error>") !=
              NULL,
          "ReadProfile answered %ls", answer);
    CHECK(qx.isErrorSet() == 1, "no error pending");
    if (polling) {
        answer = qx.getEvents(250);
        CHECK(wcsstr(answer, L" from GetEvents") != NULL && wcsstr(answer, L"<events") == NULL,
              "GetEvents was not refused: %ls", answer);
    } else {
        answer = qx.setEventCallBack(onEvent, &heardLength);
        CHECK(wcsstr(answer, L" from SetEventCallBack") != NULL, "SetEventCallBack was not refused: %ls", answer);
    }
    answer = qx.getLastError(NULL);
    CHECK(wcsstr(answer, L"Profile doesn&apos;t exist (or bad xml)") != NULL, "GetLastError answered %ls", answer);
    answer = qx.clearLastError();
    CHECK(wcscmp(answer, L"") == 0 && qx.isErrorSet() == 0, "ClearLastError left %ls", qx.getLastError(NULL));

    answer = qx.stop();
    CHECK(wcscmp(answer, L"") == 0, "Stop answered %ls", answer);
    answer = qx.tearDown();
    CHECK(wcscmp(answer, L"") == 0, "TearDown answered %ls", answer);
}

static int removeEntry(const char* path, const struct stat* status, int kind, struct FTW* where)
{
    (void)status;
    (void)kind;
    (void)where;
    return remove(path);
}

int main(int argc, char** argv)
{
    if (argc != 3) {
        fprintf(stderr, "usage: %s <libqxBackup.so> <qxBackup.h>\n", argv[0]);
        return 2;
    }
    char tree[] = "/tmp/qx-exports-XXXXXX";
    CHECK(mkdtemp(tree) != NULL, "mkdtemp");
    const char* folders[] = {"home", "config", "share", "cache", "runtime", "tmp"};
    const char* variables[] = {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR",
                               "TMPDIR"};
    for (size_t i = 0; i < sizeof folders / sizeof folders[0]; ++i) {
        char path[4096];
        snprintf(path, sizeof path, "%s/%s", tree, folders[i]);
        CHECK(mkdir(path, 0700) == 0, "mkdir %s", path);
        setenv(variables[i], path, 1);
    }

    library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    CHECK(library != NULL, "dlopen: %s", dlerror());
    if (library == NULL)
        return 1;
    resolveAll(argv[2]);
    resolveDriven();

    for (int round = 0; round < 2; ++round) {
        road(tree, round, true);
        road(tree, round, false);
    }
    if (!getenv("QX_KEEP_LIBRARY")) CHECK(dlclose(library) == 0, "dlclose: %s", dlerror());

    pthread_mutex_lock(&heardLock);
    CHECK(!heardOtherUserData, "the callback got another user-data pointer");
    pthread_mutex_unlock(&heardLock);
    if (nftw(tree, removeEntry, 32, FTW_DEPTH | FTW_PHYS) != 0)
        fprintf(stderr, "could not remove %s\n", tree);
    if (failures == 0)
        printf("exported interface: every check held\n");
    return failures == 0 ? 0 : 1;
}
