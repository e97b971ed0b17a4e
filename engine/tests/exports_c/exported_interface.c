/*
 * The exported interface end to end, as a host program sees it: the
 * library loaded with dlopen, every function of the header resolved with
 * dlsym, HOME, XDG_* and TMPDIR pointed into a temporary tree, and the
 * engine driven through its life cycle, events (polled, then through a
 * callback), profiles and error channel, twice over; then the application
 * services; then, in a plain product line, a plain and an enciphered
 * profile backed up, browsed, estimated and restored; in the vault
 * edition files dropped into the vault and restored; and a copy on a
 * thread left to the tear-down and to dlclose. A desktop edition's run
 * (between the application services and the backups) lists its catalogue
 * of profiles and scans a folder and every drive for profiles.
 *
 * Usage: exported_interface <path of libqxBackup.so> <path of qxBackup.h>
 *        [--end-without-teardown]
 * With the last argument it plays instead hosts that return from main with
 * the engine running (see endWithoutTearDown), each in a child process.
 * Exits 0 when every check held; each failed check is printed. Every wait is
 * bounded. With QX_KEEP_LIBRARY set the library stays loaded at the end, so
 * a leak report can name the library's frames (after dlclose it cannot).
 */
#define _XOPEN_SOURCE 700

#include <qxBackup.h>

#include <dirent.h>
#include <dlfcn.h>
#include <errno.h>
#include <ftw.h>
#include <pthread.h>
#include <stdbool.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <wchar.h>

/* Only the main thread writes this count. The event callbacks run on engine threads, so they set
   flags of their own instead, which are checked later. A forked child counts in its own copy, and
   the parent learns of it only through the exit status. */
static int failures = 0;

/* A failed check is counted and printed, and the run goes on, so one run can report several
   failures. The condition is evaluated once. The message arguments are evaluated only on failure,
   so a library call placed among them does not happen when the check holds. The do/while form lets
   it stand as one statement in an if/else without braces, as checkRestored uses it. */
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
/* The digit in a Text type is the number of wide strings taken; the answer is a wide string too.
   The types are written by hand and dlsym checks none of them, so a signature changed in the
   header must be changed here as well. */
typedef const wchar_t* (*Text1)(const wchar_t*);
typedef const wchar_t* (*Text2)(const wchar_t*, const wchar_t*);
typedef const wchar_t* (*Text3)(const wchar_t*, const wchar_t*, const wchar_t*);
typedef const wchar_t* (*Text4)(const wchar_t*, const wchar_t*, const wchar_t*, const wchar_t*);
typedef int (*Int0)(void);
typedef const wchar_t* (*EventsFn)(unsigned int);
typedef const wchar_t* (*CallbackFn)(EventCallBackFn, void*);
typedef const wchar_t* (*TextNumberFn)(const wchar_t*, unsigned long);
typedef const wchar_t* (*TextFlagFn)(const wchar_t*, bool);
typedef const wchar_t* (*RestoreListFn)(const wchar_t*, const wchar_t*, const wchar_t*, bool);
typedef void (*AddTargetFn)(const wchar_t*, const wchar_t*, const wchar_t*, bool);
typedef void (*ClearTargetsFn)(const wchar_t*, const wchar_t*);

/* Filled once by resolveDriven and then read by the road functions. Calls go through these
   pointers so that this program needs no link to the library. They are valid only while the
   library stays loaded, hence no call through them after dlclose. */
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
    Text1 updateCurrentProfile;
    AddTargetFn optionsAddTarget;
    ClearTargetsFn optionsClearTargets;
    Text1 startSync;
    TextNumberFn getChildren;
    TextNumberFn readChildren;
    TextFlagFn startSizeEstimator;
    Text2 startRestore;
    RestoreListFn startRestoreFromIdList;
    Text2 threadCopyFile;
    Text1 getDeviceCapacity;
    Text0 getLocalDrives;
    Text2 secureDroppedItems;
    Text0 desktopSetup;
    Text0 desktopListProfiles;
    Text1 desktopSetDefaultProfile;
    Text1 desktopScanDevices;
} qx;

/* The application-services family, resolved apart from the backup one. */
typedef const wchar_t* (*AppSetupFn)(const wchar_t*, const wchar_t*, int, char**, const wchar_t*);

static struct {
    Text0 getLastError;
    Int0 isErrorSet;
    Text0 clearLastError;
    Text2 setMetaTag;
    AppSetupFn setup;
    CallbackFn setEventCallBack;
    Text4 start;
    Text1 translate;
    Text1 getAppInfo;
    Text0 tearDown;
    Text0 keepTraceOff;
} app;

/* The dlopen handle that both dlsym lookups use. It is set in main, or in each child of
   endWithoutTearDown, and must be set before resolveAll or resolveDriven runs. */
static void* library;

/* Every QX_EXPORT function of the header resolves, each one checked. */
static void resolveAll(const char* headerPath)
{
    FILE* header = fopen(headerPath, "r");
    CHECK(header != NULL, "cannot read %s", headerPath);
    if (header == NULL)
        return;
    char line[1024];
    int resolved = 0;
    int declared = 0;
    while (fgets(line, sizeof line, header) != NULL) {
        /* Nine is the length of QX_EXPORT. The word must stand at the very start of the line, so a
           line that defines the macro, which starts with a hash sign, is passed over. */
        if (strncmp(line, "QX_EXPORT", 9) != 0)
            continue;
        /* The name is taken to be the identifier just before the first parenthesis. For a line
           such as "QX_EXPORT int qxBackup_IsErrorSet(void);" the search stops at the parenthesis,
           end steps back over blanks if there are some, and begin walks left over letters, digits
           and underscores to the q. */
        char* open = strchr(line, '(');
        /* A line without a parenthesis is not counted as declared, so it cannot upset the
           comparison at the end. */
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
        CHECK(symbol != NULL, "%s does not resolve", name);
        ++declared;
        if (symbol != NULL)
            ++resolved;
    }
    fclose(header);
    /* The first half of the condition matters when no line matches: 0 resolved of 0 declared would
       otherwise pass as equal although nothing had been looked up. */
    CHECK(declared > 0 && resolved == declared, "%d of the %d functions of the header resolved", resolved,
          declared);
}

/* Looks up one function and ends the program when it is absent, since a null pointer left in qx or
   app would crash at its first call, far from the cause. After resolveDriven returns, all fields
   of both structures are therefore set. */
static void* must(const char* name)
{
    /* Clears an older message, so that the text printed below belongs to this lookup. */
    dlerror();
    void* symbol = dlsym(library, name);
    CHECK(symbol != NULL, "%s does not resolve: %s", name, dlerror());
    if (symbol == NULL) {
        fprintf(stderr, "cannot go on\n");
        exit(1);
    }
    return symbol;
}

/* Fills qx and then app, one exported name per field. A new field needs its own line here, or it
   stays null because both structures are static. */
static void resolveDriven(void)
{
    /* A data pointer and a function pointer convert through memcpy: ISO C
       has no cast between the two. */
#define RESOLVE(field, name)                                                                                 \
    do {                                                                                                     \
        void* symbol = must(name);                                                                           \
        memcpy(&qx.field, &symbol, sizeof symbol);                                                           \
    } while (0)
    /* The macro copies the bytes of the void pointer into the field, which relies on both kinds of
       pointer having the same size, as POSIX systems with dlsym provide. Because the bytes are
       copied, the compiler cannot notice a field whose type differs from the function's. */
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
    RESOLVE(updateCurrentProfile, "qxBackup_UpdateCurrentProfile");
    RESOLVE(optionsAddTarget, "qxBackup_OptionsAddTarget");
    RESOLVE(optionsClearTargets, "qxBackup_OptionsClearTargets");
    RESOLVE(startSync, "qxBackup_StartSync");
    RESOLVE(getChildren, "qxBackup_GetChildren");
    RESOLVE(readChildren, "qxBackup_ReadChildren");
    RESOLVE(startSizeEstimator, "qxBackup_StartSizeEstimator");
    RESOLVE(startRestore, "qxBackup_StartRestore");
    RESOLVE(startRestoreFromIdList, "qxBackup_StartRestoreFromIdList");
    RESOLVE(threadCopyFile, "qxBackup_ThreadCopyFile");
    RESOLVE(getDeviceCapacity, "qxBackup_GetDeviceCapacity");
    RESOLVE(getLocalDrives, "qxBackup_GetLocalDrives");
    RESOLVE(secureDroppedItems, "qxBackup_SecureDroppedItems");
    RESOLVE(desktopSetup, "qxBackupDesktop_Setup");
    RESOLVE(desktopListProfiles, "qxBackupDesktop_ListProfiles");
    RESOLVE(desktopSetDefaultProfile, "qxBackupDesktop_SetDefaultProfile");
    RESOLVE(desktopScanDevices, "qxBackupDesktop_ScanDevices");
#undef RESOLVE
/* Same steps as RESOLVE, with app as the destination. The two are kept apart because some field
   names, such as setup and start, exist in both structures. */
#define RESOLVE_APP(field, name)                                                                             \
    do {                                                                                                     \
        void* symbol = must(name);                                                                           \
        memcpy(&app.field, &symbol, sizeof symbol);                                                          \
    } while (0)
    RESOLVE_APP(getLastError, "qxAPP_GetLastError");
    RESOLVE_APP(isErrorSet, "qxAPP_IsErrorSet");
    RESOLVE_APP(clearLastError, "qxAPP_ClearLastError");
    RESOLVE_APP(setMetaTag, "qxAPP_SetMetaTag");
    RESOLVE_APP(setup, "qxAPP_Setup");
    RESOLVE_APP(setEventCallBack, "qxAPP_SetEventCallBack");
    RESOLVE_APP(start, "qxAPP_Start");
    RESOLVE_APP(translate, "qxAPP_Translate");
    RESOLVE_APP(getAppInfo, "qxAPP_GetAppInfo");
    RESOLVE_APP(tearDown, "qxAPP_TearDown");
    RESOLVE_APP(keepTraceOff, "qxAPP_KeepTraceOff");
#undef RESOLVE_APP
}

/* ---- Events -------------------------------------------------------------- */

/* What the callback received, under its own lock (it runs on engine
   threads). */
static pthread_mutex_t heardLock = PTHREAD_MUTEX_INITIALIZER;
/* All events heard, one after the other, as a single terminated string of at most 262143
   characters. Being static it starts out zeroed, so waitFor can search it before the first event
   has come. */
static wchar_t heard[1 << 18];
/* The index of the terminator in heard. Its address also serves as the user-data pointer given to
   SetEventCallBack, which lets onEvent recognise its own registration. */
static size_t heardLength;
/* Raised by onEvent and checked once by main at the end. It only goes up, so one wrong pointer in
   one of the roads is enough to fail the run. */
static bool heardOtherUserData;

/* Runs on threads of the engine while the main thread searches the same buffer in waitFor, so
   everything is done under heardLock. It only appends and never waits for anything but that lock. */
static void onEvent(const wchar_t* event, void* userData)
{
    pthread_mutex_lock(&heardLock);
    if (userData != &heardLength)
        heardOtherUserData = true;
    const size_t length = wcslen(event);
    /* An event that does not fit is dropped whole, so the buffer never ends in half an event and
       keeps room for its terminator. The text is copied because nothing here relies on the pointer
       after the callback returns. */
    if (heardLength + length + 1 < sizeof heard / sizeof heard[0]) {
        wmemcpy(heard + heardLength, event, length);
        heardLength += length;
        heard[heardLength] = L'\0';
    }
    pthread_mutex_unlock(&heardLock);
}

static void sleepMs(long ms)
{
    /* Splits the time into seconds and nanoseconds: 20 ms become 0 s and 20000000 ns. When a
       signal interrupts the sleep, nanosleep writes the remaining time back into pause and the
       loop sleeps just that rest, so signals do not shorten the wait. */
    struct timespec pause = {ms / 1000, (ms % 1000) * 1000000L};
    while (nanosleep(&pause, &pause) != 0 && errno == EINTR) {
    }
}

/* Makes a new folder (it must not exist yet) and gives its path as wide text. */
static void newFolder(const char* path, wchar_t* wide, size_t wideCount)
{
    /* mkdir fails on a folder that is already there, so this check also proves that each road
       starts from an empty data folder, which the expected empty profile lists depend on. */
    CHECK(mkdir(path, 0700) == 0, "mkdir %s", path);
    /* In a wide format, %s takes a narrow string and converts it by the current locale, while %ls
       takes a wide one. The locale is never set here, so it is the C locale and the paths are
       expected to be plain ASCII. */
    swprintf(wide, wideCount, L"%s", path);
}

/* Waits (at most 60 s) until an event of the type arrives, by polling
   GetEvents(250) every 20 ms or by watching what the callback heard. The
   event's document is copied into found (when not null). */
static bool waitFor(bool polling, const wchar_t* type, wchar_t* found, size_t foundSize)
{
    wchar_t pattern[128];
    /* The closing quote is part of the pattern, so the whole type must match: waiting for sync_end
       is not satisfied by a longer type that begins with the same letters. */
    swprintf(pattern, sizeof pattern / sizeof pattern[0], L"type=\"%ls\"", type);
    /* 3000 rounds with a pause of 20 ms make the 60 seconds, to which the time spent in the calls
       is added. */
    for (int round = 0; round < 3000; ++round) {
        const wchar_t* at = NULL;
        if (polling) {
            const wchar_t* events = qx.getEvents(250);
            /* GetEvents answers with an error text instead of an events document while an error is
               pending, so an error left over from an earlier call shows up here on each round of
               the wait. */
            CHECK(events != NULL && wcsstr(events, L"<events") != NULL, "GetEvents answered %ls",
                  events ? events : L"(null)");
            at = events ? wcsstr(events, pattern) : NULL;
            /* The pattern sits inside the opening tag, so the copy has to begin before it. The
               walk goes back to "<event ", seven characters with the blank, which keeps it from
               stopping at the enclosing "<events". The 8 added to the length is "</event>" itself.
               Without an end tag the rest of the document is taken. */
            if (at != NULL && found != NULL) {
                const wchar_t* begin = at;
                while (begin > events && wcsncmp(begin, L"<event ", 7) != 0)
                    --begin;
                const wchar_t* end = wcsstr(at, L"</event>");
                const size_t length = end ? (size_t)(end - begin) + 8 : wcslen(begin);
                swprintf(found, foundSize, L"%.*ls", (int)length, begin);
            }
        } else {
            /* Here the copy begins at the type attribute and runs on through everything heard
               after it, unlike the polled copy, which is one event. Callers should therefore test
               the result only for text it contains, not for how it begins or ends. */
            pthread_mutex_lock(&heardLock);
            at = wcsstr(heard, pattern);
            if (at != NULL) {
                if (found != NULL) {
                    wcsncpy(found, at, foundSize - 1);
                    found[foundSize - 1] = L'\0';
                }
                /* Emptying the buffer with the match makes each wait need a new event. Road waits
                   twice for wrong_password, and without this the first one would answer the second
                   wait as well. Events heard after the match but before this point are dropped
                   too. */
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
    /* Gives four different folders over the run, from data-0-polling to data-1-callback, so no
       road sees the profiles of another. */
    snprintf(data, sizeof data, "%s/data-%d-%s", tree, round, polling ? "polling" : "callback");
    wchar_t wdata[4096];
    newFolder(data, wdata, sizeof wdata / sizeof wdata[0]);

    const wchar_t* answer = qx.setup(L"1");
    CHECK(answer != NULL && wcsstr(answer, L"<status started=\"true\" />") != NULL, "Setup answered %ls",
          answer ? answer : L"(null)");
    if (!polling) {
        /* Drops what an earlier callback road left, otherwise its late events could satisfy the
           first waits of this one. */
        pthread_mutex_lock(&heardLock);
        heardLength = 0;
        heard[0] = L'\0';
        pthread_mutex_unlock(&heardLock);
        /* Registered after setup and before start, so that the engine_started event already comes
           through the callback. */
        answer = qx.setEventCallBack(onEvent, &heardLength);
        CHECK(answer != NULL && wcscmp(answer, L"") == 0, "SetEventCallBack answered %ls", answer);
    }
    answer = qx.start(wdata, L"LOCKVANEMORVANE", L"PID", L"1.0");
    CHECK(answer != NULL && wcscmp(answer, L"Please wait 'engine_started' event") == 0, "Start answered %ls",
          answer ? answer : L"(null)");
    /* Start only announces the event, so the profile calls have to wait for it. */
    CHECK(waitFor(polling, L"engine_started", NULL, 0), "no engine_started");

    answer = qx.listProfiles();
    CHECK(wcscmp(answer, L"<profiles/>") == 0, "ListProfiles answered %ls", answer);

    answer = qx.createProfile(L"plain", L"", NULL);
    CHECK(wcscmp(answer, L"SUCCESS") == 0, "CreateProfile plain answered %ls", answer);
    answer = qx.createProfile(L"plain", L"", NULL);
    /* Creating a profile a second time is an ordinary answer, not an error: isErrorSet must still
       be 0 after both repeated creations. */
    CHECK(wcscmp(answer, L"EXISTING") == 0, "CreateProfile plain again answered %ls", answer);
    answer = qx.createProfile(L"vault", L"first secret", L"the hint");
    CHECK(wcscmp(answer, L"SUCCESS") == 0, "CreateProfile vault answered %ls", answer);
    answer = qx.createProfile(L"vault", L"first secret", L"the hint");
    CHECK(wcscmp(answer, L"EXISTING") == 0, "CreateProfile vault again answered %ls", answer);
    CHECK(qx.isErrorSet() == 0, "an error is pending after the creations");

    /* 32768 wide characters take 128 KB where wchar_t has four bytes, so the buffer is static and
       not on the stack. Each road overwrites it. */
    static wchar_t event[1 << 15];
    /* The call answers with an empty string whether or not the password is right; the verdict
       arrives later as an event. That is why each attempt is followed by a wait for wrong_password
       or profile_loaded. */
    answer = qx.setCurrentProfile(L"vault", L"wrong secret");
    CHECK(wcscmp(answer, L"") == 0, "SetCurrentProfile answered %ls", answer);
    CHECK(waitFor(polling, L"wrong_password", NULL, 0), "no wrong_password");
    answer = qx.setCurrentProfile(L"vault", L"first secret");
    CHECK(wcscmp(answer, L"") == 0, "SetCurrentProfile answered %ls", answer);
    CHECK(waitFor(polling, L"profile_loaded", event, sizeof event / sizeof event[0]), "no profile_loaded");
    /* The profile element must be there but must not begin with a version attribute. Both
       conditions are needed, since an event with no profile at all would satisfy the second one
       alone. */
    CHECK(wcsstr(event, L"<profile") != NULL && wcsstr(event, L"<profile version") == NULL,
          "the loaded profile carries a version: %ls", event);
    CHECK(wcsstr(event, L"name=\"vault\"") != NULL, "the loaded profile is not the vault: %ls", event);

    answer = qx.changeCurrentProfilePassword(L"second secret", L"another hint");
    /* The change is tested by its effect: the old password must now bring wrong_password and the
       new one profile_loaded. For those two calls the event decides and the direct answer is not
       looked at. */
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
    /* The pending error stays until it is cleared, and meanwhile each mode tries the call that
       belongs to it and expects a refusal that names that call. In polling mode the answer must
       also contain no events document. */
    CHECK(qx.isErrorSet() == 1, "no error pending");
    if (polling) {
        answer = qx.getEvents(250);
        CHECK(wcsstr(answer, L" from GetEvents") != NULL && wcsstr(answer, L"<events") == NULL,
              "GetEvents was not refused: %ls", answer);
    } else {
        answer = qx.setEventCallBack(onEvent, &heardLength);
        CHECK(wcsstr(answer, L" from SetEventCallBack") != NULL, "SetEventCallBack was not refused: %ls", answer);
    }
    /* Reading the error does not count as clearing it, so ClearLastError follows. The provoked
       errors further down are cleared in the same way, because a wait that polls GetEvents would
       otherwise be refused. */
    answer = qx.getLastError(NULL);
    CHECK(wcsstr(answer, L"Profile doesn&apos;t exist (or bad xml)") != NULL, "GetLastError answered %ls", answer);
    answer = qx.clearLastError();
    CHECK(wcscmp(answer, L"") == 0 && qx.isErrorSet() == 0, "ClearLastError left %ls", qx.getLastError(NULL));

    /* Stop comes first and the tear-down second, both with an empty answer on success. After the
       tear-down a new setup is needed before the engine can be started again. */
    answer = qx.stop();
    CHECK(wcscmp(answer, L"") == 0, "Stop answered %ls", answer);
    answer = qx.tearDown();
    CHECK(wcscmp(answer, L"") == 0, "TearDown answered %ls", answer);
}

/* ---- The application services ------------------------------------------ */

/* Every application event, copied in arrival order into a list under its
   own lock (the callback may run on engine threads). */
#define APP_EVENTS 64
static pthread_mutex_t appLock = PTHREAD_MUTEX_INITIALIZER;
/* Each entry is a copy from malloc that belongs to this list. Entries below appEventCount are set,
   and applicationRoad frees them at its end. */
static wchar_t* appEvents[APP_EVENTS];
static size_t appEventCount;
static bool appOtherUserData;

static void onAppEvent(const wchar_t* event, void* userData)
{
    pthread_mutex_lock(&appLock);
    /* As with heardLength, the address of the counter is the token that was registered, and a
       different one is only noted here and checked by applicationRoad. */
    if (userData != &appEventCount)
        appOtherUserData = true;
    /* Events after the 64th are not kept. The count grows only when a copy was really made, so a
       failed allocation leaves no empty entry below it. */
    if (appEventCount < APP_EVENTS) {
        const size_t length = wcslen(event);
        wchar_t* copy = malloc((length + 1) * sizeof *copy);
        if (copy != NULL) {
            wmemcpy(copy, event, length + 1);
            appEvents[appEventCount++] = copy;
        }
    }
    pthread_mutex_unlock(&appLock);
}

/* Runs the application family once from its meta tag to a repeated tear-down. It must use the
   order below: tag, setup, callback, start, since the start is expected to report its events
   through the callback. */
static void applicationRoad(const char* tree)
{
    char data[4096];
    snprintf(data, sizeof data, "%s/app-data", tree);
    wchar_t wdata[4096];
    newFolder(data, wdata, sizeof wdata / sizeof wdata[0]);

    const wchar_t* answer = app.setMetaTag(L"APPALIAS", L"BACKUP");
    CHECK(answer != NULL && wcscmp(answer, L"") == 0, "SetMetaTag answered %ls", answer ? answer : L"(null)");
    char program[] = "/opt/MorvaneBackup.app/Contents/MacOS/MorvaneBackup";
    /* Built like the argv of a real host, with the null pointer after the last argument, and
       passed with a count of 1. */
    char* argv[] = {program, NULL};
    answer = app.setup(wdata, L"MorvaneBackup.app", 1, argv, L"MORVANEONLINE");
    CHECK(answer != NULL && wcsstr(answer, L"started=\"true\"") != NULL, "qxAPP_Setup answered %ls",
          answer ? answer : L"(null)");
    answer = app.setEventCallBack(onAppEvent, &appEventCount);
    CHECK(wcscmp(answer, L"") == 0, "qxAPP_SetEventCallBack answered %ls", answer);
    answer = app.start(wdata, L"MORVANEONLINE", L"7", L"1.0");
    CHECK(wcscmp(answer, L"") == 0, "qxAPP_Start answered %ls", answer);
    /* No wait stands between the start and this check, so both events must have been delivered by
       the time qxAPP_Start returns. The lock is still taken because the callback may run on
       another thread. */
    pthread_mutex_lock(&appLock);
    /* Between the two, the update command says what it did. */
    CHECK(appEventCount >= 2, "%zu application events after the start", appEventCount);
    if (appEventCount >= 2) {
        const wchar_t* last = appEvents[appEventCount - 1];
        CHECK(wcsstr(appEvents[0], L"type=\"engine_starting\"") != NULL, "first event %ls", appEvents[0]);
        CHECK(wcsstr(last, L"type=\"engine_started\"") != NULL, "last event %ls", last);
        /* The end tag and the drive are searched from the start tag onwards, so text that stands
           before it in the event cannot satisfy the check. */
        const wchar_t* start = wcsstr(last, L"<start>");
        CHECK(start != NULL && wcsstr(start, L"<drive") != NULL && wcsstr(start, L"</start>") != NULL,
              "engine_started without start/drive: %ls", last);
    }
    pthread_mutex_unlock(&appLock);

    /* A refused call leaves its error; Translate works and clears it. */
    answer = app.setMetaTag(L"SOME_TAG", NULL);
    CHECK(wcsstr(answer, L"[qxAPP_SetMetaTag] Error") != NULL, "SetMetaTag(null) answered %ls", answer);
    CHECK(app.isErrorSet() == 1, "no application error pending");
    answer = app.translate(L"QT_BACKUP_BCKP_G_KB");
    CHECK(wcscmp(answer, L"KB") == 0, "Translate answered %ls", answer);
    CHECK(app.isErrorSet() == 0, "Translate left %ls", app.getLastError());

    /* The names cover spellings with and without underscores and one unknown name, which is
       expected to be answered with MORVANEONLINE and BACKUP. */
    static const struct {
        const wchar_t* name;
        const wchar_t* answer;
    } infos[] = {
        {L"MorvaneBackup.app", L"<appInfo branding=\"MORVANEONLINE\" alias=\"BACKUP\" />"},
        {L"Brellon_Button_Manager.app", L"<appInfo branding=\"BRELLON\" alias=\"MANAGER\" />"},
        {L"MorvaneDesktopBackup.app", L"<appInfo branding=\"MORVANEONLINE\" alias=\"DESKTOP\" />"},
        {L"Lock_Vane_Manager.app", L"<appInfo branding=\"LOCKVANEMORVANE\" alias=\"MANAGER\" />"},
        {L"Unheard Of.app", L"<appInfo branding=\"MORVANEONLINE\" alias=\"BACKUP\" />"},
    };
    for (size_t i = 0; i < sizeof infos / sizeof infos[0]; ++i) {
        answer = app.getAppInfo(infos[i].name);
        /* Only as many characters are compared as the expected text has, so the answer may carry
           more after the appInfo element without failing. */
        CHECK(wcsncmp(answer, infos[i].answer, wcslen(infos[i].answer)) == 0, "GetAppInfo(%ls) answered %ls",
              infos[i].name, answer);
    }
    /* The product line in force did not move. */
    answer = app.translate(L"APPLICATION_NAME");
    CHECK(wcscmp(answer, L"MorvaneBackup.app") == 0, "the application name became %ls", answer);

    answer = app.tearDown();
    CHECK(wcscmp(answer, L"") == 0, "qxAPP_TearDown answered %ls", answer);
    /* The second tear-down finds nothing left to end and must neither answer with an error nor
       leave one pending. */
    answer = app.tearDown();
    CHECK(wcscmp(answer, L"") == 0 && app.isErrorSet() == 0, "a second qxAPP_TearDown answered %ls", answer);
    /* Never refuses, and leaves a pending error where it is. */
    app.translate(NULL);
    /* The translate call with null above is made only for the error it leaves behind. keepTraceOff
       must answer with an empty string and leave isErrorSet at 1, so the error is cleared by hand
       afterwards. */
    answer = app.keepTraceOff();
    CHECK(wcscmp(answer, L"") == 0 && app.isErrorSet() == 1, "qxAPP_KeepTraceOff answered %ls", answer);
    app.clearLastError();

    pthread_mutex_lock(&appLock);
    CHECK(!appOtherUserData, "the application callback got another user-data pointer");
    /* The copies are released under the lock and the count goes back to 0, so the list does not
       keep freed pointers within its counted range. */
    for (size_t i = 0; i < appEventCount; ++i)
        free(appEvents[i]);
    appEventCount = 0;
    pthread_mutex_unlock(&appLock);
}

/* ---- Backups and restores ------------------------------------------------ */

/* Every events document polled (GetEvents(250) every 20 ms, at most 60 s)
   until an event of the type is in the collection, appended to it. */
static wchar_t collected[1 << 20];
/* The number of characters in collected, which is also where the next document is appended. Both
   are used by the main thread only, so they have no lock. */
static size_t collectedLength;

/* Unlike waitFor it keeps all it has polled, which makes the order of events testable with
   firstAt. It looks into the collection before polling, since one document can bring several
   events: a summary that came along with sync_end is found without another poll. */
static bool collectUntil(const wchar_t* type)
{
    wchar_t pattern[128];
    swprintf(pattern, sizeof pattern / sizeof pattern[0], L"type=\"%ls\"", type);
    if (wcsstr(collected, pattern) != NULL)
        return true;
    for (int round = 0; round < 3000; ++round) {
        const wchar_t* events = qx.getEvents(250);
        const size_t length = wcslen(events);
        const bool found = wcsstr(events, pattern) != NULL;
        /* A document that does not fit is left out whole, but it has already been searched, so the
           wait still ends when the event is in it. The terminator is copied with the text, hence
           length + 1. */
        if (collectedLength + length + 1 < sizeof collected / sizeof collected[0]) {
            wmemcpy(collected + collectedLength, events, length + 1);
            collectedLength += length;
        }
        if (found)
            return true;
        sleepMs(20);
    }
    return false;
}

/* To be called before the action whose events are awaited. Otherwise collectUntil would return at
   once on the sync_end of the previous backup, and firstAt would give positions from it. */
static void forget(void)
{
    collectedLength = 0;
    collected[0] = L'\0';
}

/* Where the event of the type first is in the collection (-1: not there). */
static long firstAt(const wchar_t* type)
{
    wchar_t pattern[128];
    swprintf(pattern, sizeof pattern / sizeof pattern[0], L"type=\"%ls\"", type);
    /* Documents are appended as they are polled, so a smaller offset means an earlier event, and
       offsets can be compared directly to test the order. */
    const wchar_t* at = wcsstr(collected, pattern);
    return at ? (long)(at - collected) : -1;
}

static void writeText(const char* path, const char* text)
{
    FILE* file = fopen(path, "wb");
    CHECK(file != NULL, "cannot write %s", path);
    if (file != NULL) {
        /* Writes the text without its terminator and, being opened in binary mode, without
           changes, so the file is exactly strlen(text) bytes long, as holds expects. */
        fputs(text, file);
        fclose(file);
    }
}

/* Whether the file holds exactly the text. */
static bool holds(const char* path, const char* text)
{
    FILE* file = fopen(path, "rb");
    if (file == NULL)
        return false;
    static char content[1 << 16];
    /* The buffer is far larger than the texts compared, so a file with extra bytes gives a greater
       length and fails. The text of a.txt is 30 bytes, and a copy of 31 bytes that begins the same
       is refused, as is a shorter one. */
    const size_t length = fread(content, 1, sizeof content, file);
    fclose(file);
    return length == strlen(text) && memcmp(content, text, length) == 0;
}

static bool isThere(const char* path)
{
    struct stat status;
    /* lstat looks at the name itself, so a symbolic link counts as present even when its target is
       gone. A failure of lstat for whatever reason counts as absent. */
    return lstat(path, &status) == 0;
}

/* The marker of the sources' contents: a device file that shows it shows
   the source in the clear. */
#define MARKER "qx-exports-marker-7f3a9c"

/* nftw hands no pointer of the caller to its function, so the result and the folder to look in
   pass through these two variables. backupProfile sets both before each walk. */
static bool markerFound;
static char markerFolder[256]; /* "/<profile name>/": only that profile's files */
static int findMarker(const char* path, const struct stat* status, int kind, struct FTW* where)
{
    (void)where;
    /* Files larger than the 65536 bytes of the buffer are passed over, so a file that is examined
       is read whole. Returning 0 lets the walk go on, also for a file that cannot be opened. */
    if (kind != FTW_F || status->st_size > (1 << 16) || strstr(path, markerFolder) == NULL)
        return 0;
    FILE* file = fopen(path, "rb");
    if (file == NULL)
        return 0;
    static char content[1 << 16];
    const size_t length = fread(content, 1, sizeof content, file);
    fclose(file);
    const size_t marker = strlen(MARKER);
    /* Written as a sum because the values are unsigned. With a file of 10 bytes and the marker's
       24 the test 24 <= 10 fails at once, whereas 10 - 24 would wrap to a huge number and read
       past the contents. */
    for (size_t i = 0; i + marker <= length; ++i)
        if (memcmp(content + i, MARKER, marker) == 0) {
            markerFound = true;
            /* A value other than 0 ends the walk at the first file found, which is all the caller
               needs. */
            return 1;
        }
    return 0;
}

/* The backup's id of a path: the path (its names keep their case, as on
   every file system but FAT), then "/". */
static void idOf(const char* path, wchar_t* id, size_t size)
{
    size_t n = 0;
    /* Two places are kept free for the slash and the terminator. With a size of 8 at most 6
       characters are copied, then the slash goes to index 6 and the terminator to 7; a longer path
       is cut short. */
    for (const char* c = path; *c != '\0' && n + 2 < size; ++c)
        id[n++] = (wchar_t)*c;
    id[n++] = L'/';
    id[n] = L'\0';
}

/* Path below the source folder, then contents. The order matters: checkRestored treats index 2 as
   the deepest file and vaultRoad takes index 0 as a.txt. All contents include the marker, which
   findMarker looks for. */
static const char* const sourceFiles[][2] = {
    {"a.txt", "alpha " MARKER},
    {"sub/b.txt", "beta " MARKER},
    {"sub/deeper/c.txt", "gamma " MARKER},
};

/* The restored tree below the folder holds the sources' files (or all
   but the deepest one). */
static void checkRestored(const char* folder, bool withDeepest, const char* what)
{
    for (size_t i = 0; i < sizeof sourceFiles / sizeof sourceFiles[0]; ++i) {
        char path[4096];
        snprintf(path, sizeof path, "%s/%s", folder, sourceFiles[i][0]);
        /* Without the deepest file its absence is what is tested, so an exclusion that was ignored
           fails just as a missing file would. */
        if (i == 2 && !withDeepest)
            CHECK(!isThere(path), "%s: %s was restored although left out", what, path);
        else
            CHECK(holds(path, sourceFiles[i][1]), "%s: %s is not the source's", what, path);
    }
}

/* Takes one profile from its creation to two restores. The engine must be started by
   startForBackups on the same tree, with events polled and no callback set. The source folder must
   be called source, since the restored path is built with that name. The engine is left running
   with this profile current, and a name can be used only once per data folder. */
static void backupProfile(const char* tree, const char* source, const wchar_t* name, const wchar_t* password)
{
    const wchar_t* answer = qx.createProfile(name, password, NULL);
    CHECK(wcscmp(answer, L"SUCCESS") == 0, "CreateProfile %ls answered %ls", name, answer);
    answer = qx.setCurrentProfile(name, password);
    CHECK(wcscmp(answer, L"") == 0, "SetCurrentProfile %ls answered %ls", name, answer);
    CHECK(waitFor(true, L"profile_loaded", NULL, 0), "%ls not loaded", name);

    wchar_t wsource[4096];
    swprintf(wsource, sizeof wsource / sizeof wsource[0], L"%s", source);
    /* Earlier targets are cleared first, so the source folder is the one added for this kind and
       place. Both calls return nothing, and their effect shows in the backup and the restored
       files. */
    qx.optionsClearTargets(L"FILE", L"LOCAL");
    qx.optionsAddTarget(L"FILE", L"LOCAL", wsource, true);
    static wchar_t profile[1 << 16];
    answer = qx.readProfile(NULL);
    CHECK(wcsstr(answer, L"<profile") != NULL, "ReadProfile answered %ls", answer);
    /* The answer is copied into a buffer of its own before it is passed back, so the library is
       not handed a pointer to its own answer as the input of the next call. */
    swprintf(profile, sizeof profile / sizeof profile[0], L"%ls", answer);
    answer = qx.updateCurrentProfile(profile);
    CHECK(wcscmp(answer, L"") == 0, "UpdateCurrentProfile answered %ls", answer);

    /* The backup, its events in order, then the profile's date and summary. */
    forget();
    answer = qx.startSync(L"sync");
    CHECK(wcscmp(answer, L"") == 0, "StartSync answered %ls", answer);
    CHECK(collectUntil(L"sync_end"), "%ls: no sync_end", name);
    const long presync = firstAt(L"presync_begin"), begin = firstAt(L"sync_begin"), item = firstAt(L"sync_item"),
               end = firstAt(L"sync_end");
    /* A missing event has position -1. Since presync must be at least 0 and each position greater
       than the one before, a single -1 breaks the chain. Positions 120, 400, 650 and 900 pass;
       120, -1, 650 and 900 do not. */
    CHECK(presync >= 0 && presync < begin && begin < item && item < end, "%ls: events out of order: %ls", name,
          collected);
    /* The search starts at sync_end, so the word in an earlier event does not count as the result
       of the backup. */
    CHECK(wcsstr(collected + end, L"COMPLETE") != NULL, "%ls: the backup did not complete: %ls", name,
          collected + end);
    /* The summary may already have been polled together with sync_end, in which case this returns
       without polling. The collection must therefore not be emptied between the two waits. */
    CHECK(collectUntil(L"profile_last_backup_summary"), "%ls: no summary", name);
    CHECK(firstAt(L"profile_last_backup_date") > end, "%ls: no last backup date", name);

    wchar_t sourceId[4096], fullId[4200];
    idOf(source, sourceId, sizeof sourceId / sizeof sourceId[0]);
    /* The prefix alone asks for the top items. The prefix followed by an item's id asks for its
       children, here SPFS: and the source path with its closing slash. The ids in the answer end
       with a slash even for the file a.txt. */
    answer = qx.getChildren(L"SPFS", 0);
    CHECK(wcsstr(answer, L"<children>") != NULL && wcsstr(answer, L"<id>SPFS:") != NULL,
          "GetChildren(SPFS) answered %ls", answer);
    swprintf(fullId, sizeof fullId / sizeof fullId[0], L"SPFS:%ls", sourceId);
    answer = qx.getChildren(fullId, 0);
    CHECK(wcsstr(answer, L"a.txt/</id>") != NULL && wcsstr(answer, L"sub/</id>") != NULL,
          "GetChildren of the source answered %ls", answer);
    forget();
    /* Unlike getChildren, which gives the children in its answer, this call answers with an empty
       string and delivers them as events between read_item_begin and read_item_end. */
    answer = qx.readChildren(fullId, 1);
    CHECK(wcscmp(answer, L"") == 0, "ReadChildren answered %ls", answer);
    CHECK(collectUntil(L"read_item_end"), "no read_item_end");
    CHECK(firstAt(L"read_item_begin") >= 0 && firstAt(L"read_item_info") > firstAt(L"read_item_begin"),
          "read_item events out of order: %ls", collected);

    wchar_t rules[8192];
    /* The estimator gets its targets in this document and not from the profile. The source is a
       narrow string, hence %s here, where wide values elsewhere use %ls. */
    swprintf(rules, sizeof rules / sizeof rules[0],
             L"<syncRules><syncRule type=\"FILE\" location=\"LOCAL\"><targets><target>%s</target></targets>"
             L"</syncRule></syncRules>",
             source);
    answer = qx.startSizeEstimator(rules, false);
    CHECK(wcscmp(answer, L"") == 0, "StartSizeEstimator answered %ls", answer);
    CHECK(waitFor(true, L"size_end", NULL, 0), "no size_end");

    /* Restores: the source folder, then a list without its deepest folder
       (waiting for the end). */
    char restored[4096];
    snprintf(restored, sizeof restored, "%s/restored-%ls", tree, name);
    wchar_t wrestored[4096];
    swprintf(wrestored, sizeof wrestored / sizeof wrestored[0], L"%s", restored);
    answer = qx.startRestore(fullId, wrestored);
    CHECK(wcscmp(answer, L"") == 0, "StartRestore answered %ls", answer);
    CHECK(waitFor(true, L"copy_end", NULL, 0), "no copy_end");
    char restoredSource[8192];
    /* StartRestore puts the chosen folder itself below the destination, so the files are at
       restored-plain/source/a.txt. The restore from a list further down puts its items directly
       below the destination, at listed-plain/a.txt, and is checked without this extra level. */
    snprintf(restoredSource, sizeof restoredSource, "%s/source", restored);
    checkRestored(restoredSource, true, "StartRestore");

    static wchar_t list[16384];
    /* sourceId already ends with a slash, so the names follow it directly: SPFS:/tmp/t/source/ and
       sub/ give SPFS:/tmp/t/source/sub/. The last entry takes a folder out of the one listed
       before it. */
    swprintf(list, sizeof list / sizeof list[0],
             L"<targets><target>SPFS:%lsa.txt/</target><target>SPFS:%lssub/</target>"
             L"<target include=\"false\">SPFS:%lssub/deeper/</target></targets>",
             sourceId, sourceId, sourceId);
    snprintf(restored, sizeof restored, "%s/listed-%ls", tree, name);
    swprintf(wrestored, sizeof wrestored / sizeof wrestored[0], L"%s", restored);
    /* The final true makes the call return only when the restore is done, so the files are checked
       straight away with no wait for an event. */
    answer = qx.startRestoreFromIdList(list, L"SPFS", wrestored, true);
    CHECK(wcscmp(answer, L"") == 0, "StartRestoreFromIdList answered %ls", answer);
    checkRestored(restored, false, "StartRestoreFromIdList with wait");
    /* Even a waited restore must report its copy_end. The collection is emptied first so that only
       newly polled documents can supply it. */
    forget();
    CHECK(collectUntil(L"copy_end"), "the waited restore's copy_end was not relayed");

    /* Refusals, each with its own error. */
    swprintf(fullId, sizeof fullId / sizeof fullId[0], L"DPFS:%ls", sourceId);
    /* An id with the DPFS prefix is refused by this call although the path behind it exists in the
       backup. The destination is merely a valid argument here, as nothing is to be restored. */
    answer = qx.startRestore(fullId, wrestored);
    CHECK(wcsstr(answer, L">Cant launch qxBackup_StartRestore</error>") != NULL, "DPFS restore answered %ls", answer);
    qx.clearLastError();
    answer = qx.startRestoreFromIdList(L"<targets><target>SPFS:/NO/SUCH/</target></targets>", L"SPFS", wrestored,
                                       true);
    CHECK(wcsstr(answer, L">Cant launch qxBackup_StartRestoreFromIdList: no item of id SPFS:/NO/SUCH/</error>") !=
              NULL,
          "a list of unknown ids answered %ls", answer);
    qx.clearLastError();

    /* Contents are on the device in the clear only without a password. */
    char profileFolder[4096];
    snprintf(profileFolder, sizeof profileFolder, "%s/backup-data", tree);
    /* Has to be reset because the variable still holds the result of the previous profile. */
    markerFound = false;
    /* Both profiles lie below the same data folder. Without the name in the path, the readable
       files of plain would be found while safe is examined. */
    snprintf(markerFolder, sizeof markerFolder, "/%ls/", name);
    /* Up to 32 folders are held open at a time, and with FTW_PHYS symbolic links are not followed,
       so the walk stays within the data folder. */
    nftw(profileFolder, findMarker, 32, FTW_PHYS);
    /* One comparison covers both cases. With an empty password the marker must be found, which
       also proves that the search is able to find it; with a password it must not be found. */
    CHECK(markerFound == (password[0] == L'\0'), "%ls: the source's content %s readable on the device", name,
          markerFound ? "is" : "is not");
}

/* In the vault edition, with a password profile: a folder and a file
   dropped into the vault's folder, the file dropped again under a stored
   name of its own, then all restored from it byte for byte. */
static void vaultRoad(const char* tree, const char* source)
{
    char data[1024];
    snprintf(data, sizeof data, "%s/vault-data", tree);
    wchar_t wdata[1024];
    newFolder(data, wdata, sizeof wdata / sizeof wdata[0]);
    const wchar_t* answer = qx.setup(L"1");
    CHECK(answer != NULL && wcsstr(answer, L"started=\"true\"") != NULL, "Setup answered %ls", answer);
    qx.start(wdata, L"LOCKVANEMORVANE", L"PID", L"1.0");
    CHECK(waitFor(true, L"engine_started", NULL, 0), "no engine_started");
    answer = qx.createProfile(L"vault", L"the vault's secret", NULL);
    CHECK(wcscmp(answer, L"SUCCESS") == 0, "CreateProfile vault answered %ls", answer);
    qx.setCurrentProfile(L"vault", L"the vault's secret");
    CHECK(waitFor(true, L"profile_loaded", NULL, 0), "the vault profile was not loaded");

    /* The vault's folder is the backup's one top item. */
    wchar_t folder[1024] = L"";
    answer = qx.getChildren(L"SPFS", 0);
    /* Takes the text of the first id. The 4 is the length of "<id>": for "<id>SPFS:/V/</id>" the
       tags are 12 characters apart, 12 - 4 leaves 8, and the copy starting at open + 4 is
       "SPFS:/V/". */
    const wchar_t* open = wcsstr(answer, L"<id>");
    const wchar_t* close = open ? wcsstr(open, L"</id>") : NULL;
    CHECK(close != NULL, "GetChildren(SPFS) answered %ls", answer);
    if (close == NULL)
        return;
    swprintf(folder, sizeof folder / sizeof folder[0], L"%.*ls", (int)(close - open - 4), open + 4);

    wchar_t request[4096];
    /* One item is a folder given as a plain path and the other a file given as a file URI. The
       source path begins with a slash, so the URI gets its three slashes from the format and the
       path together. */
    swprintf(request, sizeof request / sizeof request[0],
             L"<dropped_uris><uri>%s/sub</uri><uri>file://%s/a.txt</uri></dropped_uris>", source, source);
    forget();
    answer = qx.secureDroppedItems(folder, request);
    CHECK(wcscmp(answer, L"") == 0, "SecureDroppedItems answered %ls", answer);
    CHECK(collectUntil(L"sync_end"), "the drop did not end");
    /* Both tests need the position of sync_end, and the second one checks that it is not -1 before
       using it as an offset into the collection. */
    const long end = firstAt(L"sync_end");
    CHECK(firstAt(L"sync_begin") >= 0 && firstAt(L"sync_begin") < end, "the drop's events: %ls", collected);
    CHECK(end >= 0 && wcsstr(collected + end, L"COMPLETE") != NULL, "the drop did not complete: %ls", collected);

    /* The same file again, kept beside the first under the name it is given
       (the file on the computer keeps its own). */
    swprintf(request, sizeof request / sizeof request[0],
             L"<dropped_uris><uri storedName=\"a (2).txt\">%s/a.txt</uri></dropped_uris>", source);
    forget();
    answer = qx.secureDroppedItems(folder, request);
    CHECK(wcscmp(answer, L"") == 0, "SecureDroppedItems with a stored name answered %ls", answer);
    CHECK(collectUntil(L"sync_end"), "the drop with a stored name did not end");
    /* This drop must complete and must also contain no ERROR anywhere in its events, which would
       show a conflict with the a.txt stored before. */
    CHECK(wcsstr(collected, L"COMPLETE") != NULL && wcsstr(collected, L"ERROR") == NULL,
          "the drop with a stored name did not complete: %ls", collected);
    swprintf(request, sizeof request / sizeof request[0],
             L"<dropped_uris><uri storedName=\"a/b\">%s/a.txt</uri></dropped_uris>", source);
    answer = qx.secureDroppedItems(folder, request);
    /* The slash would make the name a path, so the call is refused in its direct answer and no
       events are awaited. The pending error is cleared before the restore. */
    CHECK(wcsstr(answer, L"a stored name is not a file name") != NULL, "a stored name with a slash: %ls", answer);
    qx.clearLastError();

    char restored[1024];
    snprintf(restored, sizeof restored, "%s/vault-restored", tree);
    wchar_t wrestored[1024], list[2048];
    swprintf(wrestored, sizeof wrestored / sizeof wrestored[0], L"%s", restored);
    /* The id taken from GetChildren already has its prefix, so it goes into the list unchanged. */
    swprintf(list, sizeof list / sizeof list[0], L"<targets><target>%ls</target></targets>", folder);
    answer = qx.startRestoreFromIdList(list, L"SPFS", wrestored, true);
    CHECK(wcscmp(answer, L"") == 0, "the vault's restore answered %ls", answer);
    /* Restored below a folder named after the vault's. */
    DIR* top = opendir(restored);
    CHECK(top != NULL, "nothing restored from the vault");
    if (top != NULL) {
        const struct dirent* entry;
        char inside[2048] = "";
        /* The name of the restored folder is not known beforehand, so it is read from the
           destination. Names that begin with a dot are passed over, which includes the entries for
           the folder itself and its parent. One visible entry is expected; with several the last
           one read would be used. */
        while ((entry = readdir(top)) != NULL)
            if (entry->d_name[0] != '.')
                snprintf(inside, sizeof inside, "%s/%s", restored, entry->d_name);
        closedir(top);
        /* The dropped sub folder and a.txt have the same layout as the source tree, so the same
           check applies. The third item, under its stored name, is checked separately below. */
        checkRestored(inside, true, "the vault");
        char kept[4096];
        snprintf(kept, sizeof kept, "%s/a (2).txt", inside);
        CHECK(holds(kept, sourceFiles[0][1]), "the vault: %s is not the dropped file's content", kept);
    }
    char own[4096];
    snprintf(own, sizeof own, "%s/a (2).txt", source);
    CHECK(!isThere(own), "a stored name renamed or copied the user's file: %s", own);
    qx.stop();
    answer = qx.tearDown();
    CHECK(wcscmp(answer, L"") == 0, "TearDown answered %ls", answer);
}

/* The data folder <tree>/backup-data and the source tree <tree>/source of
   the backups; the engine set up and started on the data folder. */
static void startForBackups(const char* tree, char* source, size_t sourceSize)
{
    char data[1024], path[4096];
    snprintf(data, sizeof data, "%s/backup-data", tree);
    snprintf(source, sourceSize, "%s/source", tree);
    /* Each folder is made before the ones inside it, since mkdir creates a single level, and the
       files come last. */
    CHECK(mkdir(data, 0700) == 0, "mkdir %s", data);
    CHECK(mkdir(source, 0700) == 0, "mkdir %s", source);
    snprintf(path, sizeof path, "%s/sub", source);
    CHECK(mkdir(path, 0700) == 0, "mkdir %s", path);
    snprintf(path, sizeof path, "%s/sub/deeper", source);
    CHECK(mkdir(path, 0700) == 0, "mkdir %s", path);
    for (size_t i = 0; i < sizeof sourceFiles / sizeof sourceFiles[0]; ++i) {
        snprintf(path, sizeof path, "%s/%s", source, sourceFiles[i][0]);
        writeText(path, sourceFiles[i][1]);
    }
    wchar_t wdata[4096];
    swprintf(wdata, sizeof wdata / sizeof wdata[0], L"%s", data);

    const wchar_t* answer = qx.setup(L"1");
    CHECK(answer != NULL && wcsstr(answer, L"started=\"true\"") != NULL, "Setup answered %ls", answer);
    answer = qx.start(wdata, L"MORVANEONLINE", L"PID", L"1.0");
    /* The direct answer of the start is not looked at; the event alone shows that the engine is
       ready. */
    CHECK(waitFor(true, L"engine_started", NULL, 0), "no engine_started");
}

/* Must be the last road in main, because it ends with a copy still running that is meant to meet
   the dlclose. */
static void backupRoad(const char* tree)
{
    char source[1024];
    startForBackups(tree, source, sizeof source);
    const wchar_t* answer;

    answer = qx.getLocalDrives();
    CHECK(wcsstr(answer, L"<drives>") != NULL, "GetLocalDrives answered %ls", answer);
    answer = qx.getDeviceCapacity(NULL);
    CHECK(wcsstr(answer, L"<device capacity=\"") != NULL, "GetDeviceCapacity answered %ls", answer);
    /* A word that is not a known job is refused by name before a backup begins, in contrast to the
       word sync used in backupProfile. */
    answer = qx.startSync(L"nightly");
    CHECK(wcsstr(answer, L"[qxBackup_StartSync] Error - Bad job:nightly") != NULL, "a bad job word answered %ls",
          answer);
    qx.clearLastError();

    /* Both profiles are backed up from the same source in one run of the engine, first the plain
       one, so the second also shows that switching profiles works without a restart. */
    backupProfile(tree, source, L"plain", L"");
    backupProfile(tree, source, L"safe", L"a secret");
    qx.stop();
    answer = qx.tearDown();
    CHECK(wcscmp(answer, L"") == 0, "TearDown answered %ls", answer);
    /* Called only after the tear-down above, since it sets the engine up again for another product
       line and tears it down itself. */
    vaultRoad(tree, source);

    /* A copy on a thread, then the engine torn down at once: the copy not
       yet begun is dropped; another one left running when the library is
       unloaded is joined then. */
    char from[4096], to[4096];
    snprintf(from, sizeof from, "%s/a.txt", source);
    snprintf(to, sizeof to, "%s/thread-copy.txt", tree);
    wchar_t wfrom[4096], wto[4096];
    swprintf(wfrom, sizeof wfrom / sizeof wfrom[0], L"%s", from);
    swprintf(wto, sizeof wto / sizeof wto[0], L"%s", to);
    /* vaultRoad has ended with a tear-down, so this copy is asked for without an engine that has
       been set up again. */
    answer = qx.threadCopyFile(wfrom, wto);
    CHECK(wcscmp(answer, L"") == 0, "ThreadCopyFile answered %ls", answer);
    answer = qx.tearDown();
    CHECK(wcscmp(answer, L"") == 0, "TearDown answered %ls", answer);
    CHECK(!isThere(to), "the copy ran after the tear-down");
    /* A second destination, so that this copy cannot be confused with the one that was dropped.
       Nothing waits for it here. */
    snprintf(to, sizeof to, "%s/thread-copy-2.txt", tree);
    swprintf(wto, sizeof wto / sizeof wto[0], L"%s", to);
    answer = qx.threadCopyFile(wfrom, wto);
    CHECK(wcscmp(answer, L"") == 0, "ThreadCopyFile answered %ls", answer);
}

/* ---- A desktop edition ----------------------------------------------------- */

/* The catalogue of desktop profiles: a profile made there, found again by a
   scan of its folder and by a scan of every drive, listed as available and
   the default. */
static void desktopRoad(const char* tree)
{
    char data[4096];
    snprintf(data, sizeof data, "%s/desktop-data", tree);
    wchar_t wdata[4096];
    newFolder(data, wdata, sizeof wdata / sizeof wdata[0]);
    const wchar_t* answer = qx.desktopSetup();
    CHECK(answer != NULL && wcsstr(answer, L"<status started=\"true\" />") != NULL,
          "Desktop_Setup answered %ls", answer ? answer : L"(null)");
    answer = qx.start(wdata, L"MORVANEONLINE", L"PID", L"1.0");
    CHECK(wcscmp(answer, L"Please wait 'engine_started' event") == 0, "Start answered %ls", answer);
    CHECK(waitFor(true, L"engine_started", NULL, 0), "no engine_started");
    answer = qx.desktopListProfiles();
    CHECK(wcscmp(answer, L"<profiles/>") == 0, "the empty catalogue answered %ls", answer);
    answer = qx.createProfile(L"desk", L"", NULL);
    CHECK(wcscmp(answer, L"SUCCESS") == 0, "CreateProfile desk answered %ls", answer);

    static wchar_t event[1 << 15];
    /* The folder scanned is the data folder in which the profile has just been made, so the end
       event must list it by name. */
    answer = qx.desktopScanDevices(wdata);
    CHECK(wcscmp(answer, L"") == 0, "ScanDevices of the data folder answered %ls", answer);
    CHECK(waitFor(true, L"scan_device_end", event, sizeof event / sizeof event[0]), "no scan_device_end");
    CHECK(wcsstr(event, L">desk</name>") != NULL, "the scan's end lists %ls", event);
    answer = qx.desktopScanDevices(L"");
    CHECK(wcscmp(answer, L"") == 0, "ScanDevices of every drive answered %ls", answer);
    CHECK(waitFor(true, L"scan_device_end", NULL, 0), "no scan_device_end after the drives");

    answer = qx.desktopListProfiles();
    wchar_t expected[8192];
    /* The destination is expected to be the data folder with "/My Backup" added. isDefault must
       already be true here, before SetDefaultProfile has been called, as this is the only profile. */
    swprintf(expected, sizeof expected / sizeof expected[0],
             L"<name available=\"true\" destination=\"%ls/My Backup\" isDefault=\"true\">desk</name>", wdata);
    CHECK(wcsstr(answer, expected) != NULL, "ListProfiles answered %ls", answer);
    answer = qx.desktopSetDefaultProfile(L"desk");
    CHECK(wcscmp(answer, L"") == 0, "SetDefaultProfile answered %ls", answer);
    /* An empty name is refused with an error that names the call, and the error is cleared so that
       the answers of stop and tearDown are not affected by it. */
    answer = qx.desktopSetDefaultProfile(L"");
    CHECK(wcsstr(answer, L" from Desktop_SetDefaultProfile") != NULL, "an empty default answered %ls",
          answer);
    qx.clearLastError();
    answer = qx.stop();
    CHECK(wcscmp(answer, L"") == 0, "Stop answered %ls", answer);
    answer = qx.tearDown();
    CHECK(wcscmp(answer, L"") == 0, "TearDown answered %ls", answer);
    /* The editions after this one keep their own profile folders. */
    answer = app.setMetaTag(L"APPALIAS", L"BACKUP");
    CHECK(wcscmp(answer, L"") == 0, "SetMetaTag answered %ls", answer);
}

/* Used with FTW_DEPTH, so a folder comes after its contents and remove finds it empty. A failure
   is returned to nftw, which stops there and passes the value on to main. */
static int removeEntry(const char* path, const struct stat* status, int kind, struct FTW* where)
{
    (void)status;
    (void)kind;
    (void)where;
    return remove(path);
}

/* A host that returns from main while the engine still runs: no Stop, no
   TearDown, the library still loaded. Each ending is a child process of its
   own, which must end with status 0 (not by a signal): once right after the
   start, once after a password profile was backed up and restored. */
static void endWithoutTearDown(const char* tree, const char* libraryPath)
{
    const char* endings[] = {"after the start", "after a password profile's backup"};
    for (int ending = 0; ending < 2; ++ending) {
        /* Text still waiting in the output buffers would be copied into the child by fork and
           printed twice, since the child ends with exit, which flushes them. */
        fflush(NULL);
        const pid_t child = fork();
        CHECK(child >= 0, "fork");
        if (child == 0) {
            char folder[4096];
            snprintf(folder, sizeof folder, "%s/ending-%d", tree, ending);
            CHECK(mkdir(folder, 0700) == 0, "mkdir %s", folder);
            library = dlopen(libraryPath, RTLD_NOW | RTLD_LOCAL);
            CHECK(library != NULL, "dlopen: %s", dlerror());
            if (library == NULL)
                exit(1);
            resolveDriven();
            char source[1024];
            /* The child's own folder takes the place of the tree, so both endings can have a
               backup-data and a source of the same names. */
            startForBackups(folder, source, sizeof source);
            if (ending == 1)
                backupProfile(folder, source, L"safe", L"a secret");
            /* As returning from main does. */
            exit(failures == 0 ? 0 : 1);
        }
        /* The child ends with exit and not _exit, so exit handlers and the library's destructors
           run while the engine is still active, which is the situation under test. The status
           tells the two bad outcomes apart: a crash with signal 11 reads "was killed by signal
           11", a failed check in the child "ended with status 1". */
        int status = 0;
        CHECK(waitpid(child, &status, 0) == child, "waitpid");
        CHECK(WIFEXITED(status) && WEXITSTATUS(status) == 0, "the host ending %s %s %d", endings[ending],
              WIFSIGNALED(status) ? "was killed by signal" : "ended with status",
              WIFSIGNALED(status) ? WTERMSIG(status) : WEXITSTATUS(status));
    }
}

int main(int argc, char** argv)
{
    const bool ending = argc == 4 && strcmp(argv[3], "--end-without-teardown") == 0;
    /* Wrong arguments end with status 2, which differs from the 1 of failed checks. */
    if (argc != 3 && !ending) {
        fprintf(stderr, "usage: %s <libqxBackup.so> <qxBackup.h> [--end-without-teardown]\n", argv[0]);
        return 2;
    }
    /* An array and not a pointer to a literal, because mkdtemp replaces the six X in place. */
    char tree[] = "/tmp/qx-exports-XXXXXX";
    CHECK(mkdtemp(tree) != NULL, "mkdtemp");
    /* The two arrays run in parallel: folder i becomes the value of variable i, so entries must be
       added to both. */
    const char* folders[] = {"home", "config", "share", "cache", "runtime", "tmp"};
    const char* variables[] = {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR",
                               "TMPDIR"};
    for (size_t i = 0; i < sizeof folders / sizeof folders[0]; ++i) {
        char path[4096];
        snprintf(path, sizeof path, "%s/%s", tree, folders[i]);
        CHECK(mkdir(path, 0700) == 0, "mkdir %s", path);
        /* Done before the library is loaded, so that its initialisation already sees the temporary
           tree, and before the forks, so that the children inherit it. */
        setenv(variables[i], path, 1);
    }

    if (ending) {
        endWithoutTearDown(tree, argv[1]);
    } else {
        /* RTLD_NOW makes an unresolved function fail here and not at its first call. RTLD_LOCAL
           keeps the library's names out of the global scope, so they are reached through this
           handle. */
        library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
        CHECK(library != NULL, "dlopen: %s", dlerror());
        if (library == NULL)
            return 1;
        /* Goes first because it reports each missing function and carries on, whereas
           resolveDriven ends the program at the first one. */
        resolveAll(argv[2]);
        resolveDriven();

        for (int round = 0; round < 2; ++round) {
            road(tree, round, true);
            road(tree, round, false);
        }
        applicationRoad(tree);
        desktopRoad(tree);
        backupRoad(tree);
        /* Follows directly on backupRoad, whose last copy may still be running. With the
           environment variable set, the library is left to the end of the process. */
        if (!getenv("QX_KEEP_LIBRARY")) CHECK(dlclose(library) == 0, "dlclose: %s", dlerror());
    }

    pthread_mutex_lock(&heardLock);
    CHECK(!heardOtherUserData, "the callback got another user-data pointer");
    pthread_mutex_unlock(&heardLock);
    /* FTW_DEPTH gives the contents before their folder, and FTW_PHYS has links removed themselves
       and not followed out of the tree. A tree that cannot be removed is reported but not counted
       as a failure. */
    if (nftw(tree, removeEntry, 32, FTW_DEPTH | FTW_PHYS) != 0)
        fprintf(stderr, "could not remove %s\n", tree);
    if (failures == 0)
        printf("exported interface: every check held\n");
    return failures == 0 ? 0 : 1;
}
