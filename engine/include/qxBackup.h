/*
 * libqxBackup: the backup engine's exported interface.
 *
 * Every function declared here is a plain C function (unmangled name). Text
 * crosses as zero-terminated wide strings of 32-bit characters; a returned
 * string belongs to the engine and is never freed by the caller. An answer
 * built at run time stays valid until the same function is called again
 * (qxBackup_IncludeTargetUri and qxBackup_ExcludeTargetUri share one); an
 * answer that is a channel's error text stays valid until the next function
 * of that channel stores, extends or clears the error. A bool argument is
 * read from its lowest byte. A text argument may be null only where its
 * comment says so.
 *
 * Three families drive the engine: qxBackup_ (the backup engine) and
 * qxBackupDesktop_ (the desktop editions' additions) share the backup error
 * channel; qxAPP_ (the application services) has the application channel.
 * While an error is pending on a channel, most functions of that channel
 * refuse: they do nothing and return the pending error document
 *   <?xml version="1.0" encoding="UTF-8" standalone="yes" ?>
 *   <error code="1" criticity="FATAL">message</error>
 * (a backup-channel function first appends " from <its name>" to it, unless
 * that text is already the last one appended; at most 16 are kept). The
 * functions that work whatever is pending say so below. A null text where a
 * function does not take one, or a text holding a value that is not a
 * Unicode scalar value, is that function's own failure. Answers are XML
 * documents unless stated otherwise. Nothing is locked: the caller calls the
 * functions of a channel from one thread at a time.
 */
#ifndef QXBACKUP_H
#define QXBACKUP_H

#include <stdbool.h>
#include <stddef.h>
#include <wchar.h>

#ifdef __cplusplus
#define QX_EXTERN_C extern "C"
#else
#define QX_EXTERN_C
#endif

#define QX_EXPORT QX_EXTERN_C __attribute__((visibility("default")))

/*
 * Unicode conversion between UTF-8, UTF-16 and UTF-32 (machine byte order).
 *
 * Each routine converts from *sourceStart up to sourceEnd into *targetStart up
 * to targetEnd and advances both pointers in place: *sourceStart ends on the
 * first unit not consumed, *targetStart just past the last unit written. On
 * targetExhausted or a stopping sourceIllegal nothing of the offending
 * character has been written and *sourceStart is left on its first unit, so
 * the caller can resume with a larger buffer.
 */
typedef unsigned int QxUTF32;
typedef unsigned short QxUTF16;
typedef unsigned char QxUTF8;

typedef enum {
    conversionOK = 0,    /* everything converted */
    sourceExhausted = 1, /* the source ends inside a sequence / after a high surrogate */
    targetExhausted = 2, /* no room left in the target */
    sourceIllegal = 3    /* the source holds a value that is not Unicode text */
} QxConversionResult;

typedef enum {
    strictConversion = 0, /* stop on surrogates and ill-formed input */
    lenientConversion = 1 /* write U+FFFD (or pass lone UTF-16 surrogates on) and go on */
} QxConversionFlags;

QX_EXPORT QxConversionResult ConvertUTF32toUTF8(const QxUTF32** sourceStart, const QxUTF32* sourceEnd,
                                                QxUTF8** targetStart, QxUTF8* targetEnd,
                                                QxConversionFlags flags);
QX_EXPORT QxConversionResult ConvertUTF8toUTF32(const QxUTF8** sourceStart, const QxUTF8* sourceEnd,
                                                QxUTF32** targetStart, QxUTF32* targetEnd,
                                                QxConversionFlags flags);
QX_EXPORT QxConversionResult ConvertUTF32toUTF16(const QxUTF32** sourceStart, const QxUTF32* sourceEnd,
                                                 QxUTF16** targetStart, QxUTF16* targetEnd,
                                                 QxConversionFlags flags);
QX_EXPORT QxConversionResult ConvertUTF16toUTF32(const QxUTF16** sourceStart, const QxUTF16* sourceEnd,
                                                 QxUTF32** targetStart, QxUTF32* targetEnd,
                                                 QxConversionFlags flags);
QX_EXPORT QxConversionResult ConvertUTF16toUTF8(const QxUTF16** sourceStart, const QxUTF16* sourceEnd,
                                                QxUTF8** targetStart, QxUTF8* targetEnd,
                                                QxConversionFlags flags);
QX_EXPORT QxConversionResult ConvertUTF8toUTF16(const QxUTF8** sourceStart, const QxUTF8* sourceEnd,
                                                QxUTF16** targetStart, QxUTF16* targetEnd,
                                                QxConversionFlags flags);

/* Non-zero when the sequence starting at source fits before sourceEnd and is
 * well-formed UTF-8 (no overlong forms, surrogates or values above U+10FFFF). */
QX_EXPORT unsigned char isLegalUTF8Sequence(const QxUTF8* source, const QxUTF8* sourceEnd);

/*
 * The host's event callback. It receives one event as a complete XML
 * document (declaration, then the root element "event") and the user-data
 * pointer given when it was registered. It runs on the engine thread that
 * pushed the event, while that thread holds the event queue's lock: it must
 * return quickly and must not call back into the engine's event functions.
 * The text is valid only during the call; the callee copies what it keeps.
 */
typedef void (*EventCallBackFn)(const wchar_t* event, void* userData);

/*
 * Login items: applications the user's desktop session starts at login
 * (XDG autostart entries). Paths are absolute; an item is listed by the file
 * URL of its application (a folder's URL ends in "/"). Positions count from
 * 0. Results: 0 success, -36 the items could not be read or written, -43 no
 * such file (or not a file URL), -50 a path that cannot be stored (relative,
 * control characters), -1719 no item at that position.
 *
 * LIAECopyLoginItems sets *items to the document
 *   <loginitems><item URL="file:///..." Hidden="false"/>...</loginitems>
 * (null on failure), valid on the calling thread until its next call.
 * Adding the path of an existing item replaces that item.
 */
QX_EXPORT int LIAECopyLoginItems(const wchar_t** items);
QX_EXPORT int LIAEAddRefAtEnd(const wchar_t* path, int hidden);
QX_EXPORT int LIAEAddURLAtEnd(const wchar_t* fileUrl, int hidden);
QX_EXPORT int LIAERemove(int position);

/* ---- Error channels ----------------------------------------------------
 * Work whatever is pending. qxBackup_GetLastError with a non-null context
 * and a pending error first appends the context to the stored document;
 * without a pending error it returns the empty text and stores nothing. */
QX_EXPORT const wchar_t* qxBackup_GetLastError(const wchar_t* context);
QX_EXPORT int qxBackup_IsErrorSet(void);
QX_EXPORT const wchar_t* qxBackup_ClearLastError(void);
QX_EXPORT const wchar_t* qxAPP_GetLastError(void);
QX_EXPORT int qxAPP_IsErrorSet(void);
QX_EXPORT const wchar_t* qxAPP_ClearLastError(void);

/* ---- Backup engine life cycle, status and events -----------------------
 * Order: qxBackup_Setup (or qxBackupDesktop_Setup), qxBackup_Start, then
 * qxBackup_GetEvents until "engine_started"; at the end qxBackup_Stop and
 * qxBackup_TearDown. Setup ("1" or "2"), Start, Stop, TearDown and
 * IsLiveBackupSupported work whatever is pending (Start empties the error
 * first); IsLaunchedFromDriveRoot never touches the channel. Start accepts
 * null texts (taken as empty) and answers "Please wait 'engine_started'
 * event". GetEvents removes at most maxEvents events, oldest first, and
 * answers them in one <events> document. A callback set with
 * qxBackup_SetEventCallBack receives each event as an <event> document on
 * the engine thread that pushed it, under the event queue's lock: it must
 * return quickly and must not call back into the engine's event functions;
 * the text is valid only during the call. A null callback removes the
 * callback: events are held for GetEvents again. Setup with another text
 * than "1" or "2", and any failure of Setup, answer the empty text with the
 * error pending. Start refuses an empty data path. */
QX_EXPORT const wchar_t* qxBackup_Setup(const wchar_t* onlineProvider);
QX_EXPORT const wchar_t* qxBackup_Start(const wchar_t* dataPath, const wchar_t* branding,
                                        const wchar_t* productId, const wchar_t* productVersion);
QX_EXPORT const wchar_t* qxBackup_Stop(void);
QX_EXPORT const wchar_t* qxBackup_TearDown(void);
QX_EXPORT const wchar_t* qxBackup_SetPath(const wchar_t* dataPath);
QX_EXPORT const wchar_t* qxBackup_GetEngineStatus(void);
QX_EXPORT const wchar_t* qxBackup_IsBackupRunning(void);
QX_EXPORT const wchar_t* qxBackup_IsLiveBackupSupported(void);
QX_EXPORT const wchar_t* qxBackup_EngineCapabilities(void);
QX_EXPORT const wchar_t* qxBackup_IsLaunchedFromDriveRoot(void);
QX_EXPORT const wchar_t* qxBackup_GetEvents(unsigned int maxEvents);
QX_EXPORT const wchar_t* qxBackup_SetEventCallBack(EventCallBackFn callback, void* userData);

/* ---- Profiles ------------------------------------------------------------
 * ReadProfile takes null or "" for the current profile; CreateProfile takes a
 * null hint and answers "SUCCESS", "EXISTING", "DISK_FULL" or "FAILED";
 * SetCurrentProfile and DeleteProfile queue their work (events follow).
 * IsConfigFound (null: the data path) works whatever is pending and answers
 * "true", "false" or the empty text. A profile name holding "/" or "\", or
 * equal to "." or "..", is refused with the function's own answer.
 * UpdateCurrentProfile and UpdateUnloadedProfile replace a profile's
 * configuration, never its keys (uid, doCrypt, control, controlTest, key
 * derivation); UpdateUnloadedProfile refuses a document of another name.
 * SetDefaultProfile ("" or null: nothing) leaves exactly one default among
 * the profiles of that computer, the open profile included.
 * ListProfilesExt lists a profile it cannot read too, on every computer's
 * list, with the attribute damaged="settings" (its profile file does not
 * read) or damaged="permission" (its folder or file cannot be read), in
 * name order with the others; choosing one (SetCurrentProfile) is refused with code "79"
 * or "13" and the message "The profile's settings file is damaged" or "The
 * profile's folder cannot be read", then "\nPath1: " and the path.
 * A profile that cannot be made current after its loading ends in
 * "Options_File_Missing" right after an "exception" event telling why; for
 * a damaged catalogue its element "exception" has code="79",
 * store="catalogue", damage="missing" | "empty" | "tables" | "root" | "cut"
 * | "unreadable" | "key", and path="<the catalogue's path>". Once loaded, a
 * catalogue whose folder rows do not all reach its root is told right after
 * "profile_loaded" by an "exception" with code="79" store="catalogue"
 * damage="folders" count="<folders>" path="<the catalogue's path>". */
QX_EXPORT const wchar_t* qxBackup_ListProfiles(void);
QX_EXPORT const wchar_t* qxBackup_ListProfilesExt(const wchar_t* hostId, bool allProfiles);
QX_EXPORT const wchar_t* qxBackup_ReadProfile(const wchar_t* profileName);
QX_EXPORT const wchar_t* qxBackup_CreateProfile(const wchar_t* profileName, const wchar_t* password,
                                                const wchar_t* passwordHint);
QX_EXPORT const wchar_t* qxBackup_UpdateCurrentProfile(const wchar_t* profileXml);
QX_EXPORT const wchar_t* qxBackup_UpdateUnloadedProfile(const wchar_t* profileName, const wchar_t* profileXml);
QX_EXPORT const wchar_t* qxBackup_SetCurrentProfile(const wchar_t* profileName, const wchar_t* password);
QX_EXPORT const wchar_t* qxBackup_DeleteProfile(const wchar_t* profileName);
QX_EXPORT const wchar_t* qxBackup_LogOffCurrentProfile(void);
QX_EXPORT const wchar_t* qxBackup_ChangeCurrentProfilePassword(const wchar_t* newPassword,
                                                               const wchar_t* newPasswordHint);
QX_EXPORT const wchar_t* qxBackup_SetDefaultProfile(const wchar_t* profileName);
QX_EXPORT const wchar_t* qxBackup_IsConfigFound(const wchar_t* dataFolder);

/* ---- Targets and inclusion ----------------------------------------------
 * The first five work on the caller's <targets> document (and <uris> list).
 * The three Options functions change the rules of the current profile in
 * memory (ruleType "MAILER" or file, location "ONLINE" or local); they work
 * whatever is pending, store an error only when they fail and never empty
 * one (qxBackup_OptionsIsTargetIncluded then answers 0). */
QX_EXPORT const wchar_t* qxBackup_IncludeTargetUri(const wchar_t* targetsXml, const wchar_t* uri);
QX_EXPORT const wchar_t* qxBackup_ExcludeTargetUri(const wchar_t* targetsXml, const wchar_t* uri);
QX_EXPORT const wchar_t* qxBackup_IsUriIncluded(const wchar_t* targetsXml, const wchar_t* uri);
QX_EXPORT const wchar_t* qxBackup_HasChildrenUriIncluded(const wchar_t* targetsXml, const wchar_t* uri);
QX_EXPORT const wchar_t* qxBackup_GetUriInclusionState(const wchar_t* targetsXml, const wchar_t* urisXml);
QX_EXPORT void qxBackup_OptionsAddTarget(const wchar_t* ruleType, const wchar_t* location, const wchar_t* uri,
                                         bool include);
QX_EXPORT void qxBackup_OptionsClearTargets(const wchar_t* ruleType, const wchar_t* location);
QX_EXPORT int qxBackup_OptionsIsTargetIncluded(const wchar_t* ruleType, const wchar_t* location,
                                               const wchar_t* uri);

/* ---- Items and data-access objects --------------------------------------
 * Items cross by full id: "<DAO id>:<item id>". The five DAO-root getters
 * and GetParentPath work whatever is pending. ReadChildren, ReadItems with
 * a batch size and DeleteItem queue their work (events follow). RenameItem
 * and GetDeviceUriFromItem answer a single element without declaration.
 * GetChildren answers an empty <children/> when the folder cannot be read
 * (device gone, unreadable folder), never an error or a part of the list. */
QX_EXPORT const wchar_t* qxBackup_GetHostFileSystemDaoRoot(void);
QX_EXPORT const wchar_t* qxBackup_GetDeviceFileSystemDaoRoot(void);
QX_EXPORT const wchar_t* qxBackup_GetLocalHostFileSystemDaoRoot(void);
QX_EXPORT const wchar_t* qxBackup_GetOnlineFileSystemDaoRoot(void);
QX_EXPORT const wchar_t* qxBackup_OnlineGetLocalHostFileSystemDaoRoot(void);
QX_EXPORT const wchar_t* qxBackup_GetChildren(const wchar_t* parentFullId, unsigned long itemsPerEvent);
QX_EXPORT const wchar_t* qxBackup_ReadChildren(const wchar_t* parentFullId, unsigned long itemsPerEvent);
QX_EXPORT const wchar_t* qxBackup_ReadItems(const wchar_t* childrenXml, unsigned long batchSize);
QX_EXPORT const wchar_t* qxBackup_RenameItem(const wchar_t* fullId, const wchar_t* newName);
QX_EXPORT const wchar_t* qxBackup_MoveItems(const wchar_t* itemsXml, const wchar_t* destinationFullId);
QX_EXPORT const wchar_t* qxBackup_CopyItems(const wchar_t* itemsXml, const wchar_t* destinationFullId);
QX_EXPORT const wchar_t* qxBackup_DeleteItem(const wchar_t* fullId);
QX_EXPORT const wchar_t* qxBackup_GetDeviceUriFromItem(const wchar_t* fullId, const wchar_t* daoId);
QX_EXPORT const wchar_t* qxBackup_RefreshLocalDao(const wchar_t* daoId);
QX_EXPORT const wchar_t* qxBackup_GetParentPath(const wchar_t* path);

/* ---- Backups, restores, size estimates and dropped items ----------------
 * Each queues its work and answers the empty text (events follow), except
 * StartRestoreFromIdList with wait set, which returns when the restore has
 * ended, every restore event relayed meanwhile: the empty text only when
 * the restore reached "copy_end", its error otherwise. Listed ids that name
 * no item are skipped (an "fs_event" says so); a list where none does is
 * refused. Job words: "sync", "live", "online", and "onlineVault" for
 * starting only. Dropped items: <dropped_uris><uri>path or file URL</uri>
 * ...</dropped_uris>. In SecureDroppedItems's document a <uri> may carry
 * storedName="...": the name the dropped item (and everything below it)
 * gets in the vault folder; absent, its own name. The user's file is never
 * copied or renamed on the computer for it. A stored name is one name (not
 * empty, "." or "..", no "/", no NUL; never for the root "/"), and no two
 * items of a request may then get the same name (letter case of a-z
 * aside): otherwise the request is refused with "qxBackup_SecureDroppedItems
 * error: a stored name is not a file name" or "... error: two dropped items
 * would have the same name in the vault folder". An item with a stored name
 * is only created: where the vault folder holds that name already it gets
 * "sync_item" ERROR and an "exception" event (code 17, "The vault folder
 * holds an item of that name already: <name>") and nothing of it is
 * stored; an item without one updates the vault's item of its name.
 * A restored item whose stored content is damaged ends "fs_event"
 * NOT_COPIED, then an "exception" with code="94" (digest) or "92"
 * (decipherment), store="content", damage="digest" | "cipher" and
 * item="<its path below the vault's root>". */
QX_EXPORT const wchar_t* qxBackup_StartSync(const wchar_t* job);
QX_EXPORT const wchar_t* qxBackup_StopSync(const wchar_t* job);
QX_EXPORT const wchar_t* qxBackup_StartRestore(const wchar_t* snapshotFullId, const wchar_t* destination);
QX_EXPORT const wchar_t* qxBackup_StartRestoreFromIdList(const wchar_t* targetsXml, const wchar_t* daoId,
                                                         const wchar_t* destination, bool wait);
QX_EXPORT const wchar_t* qxBackup_StopRestore(void);
QX_EXPORT const wchar_t* qxBackup_StartSizeEstimator(const wchar_t* syncRulesXml, bool online);
QX_EXPORT const wchar_t* qxBackup_StopSizeEstimator(void);
QX_EXPORT const wchar_t* qxBackup_SecureDroppedItems(const wchar_t* vaultFolderFullId, const wchar_t* droppedXml);
QX_EXPORT const wchar_t* qxBackup_SecureStopDroppedItems(void);
QX_EXPORT const wchar_t* qxBackup_uploadDroppedItems(const wchar_t* onlineFolder, const wchar_t* droppedXml);
QX_EXPORT const wchar_t* qxBackup_stopUploadDroppedItems(void);

/* ---- Desktop profiles -----------------------------------------------------
 * qxBackupDesktop_Setup replaces qxBackup_Setup in the desktop editions
 * (before qxBackup_Start) and answers as qxBackup_Setup with "2".
 * ListProfiles answers <profiles/> for an empty catalogue, and every
 * profile with isDefault "false" when none is the default. A failed move
 * (other than without an open profile) answers "Can't access backup
 * destination" and leaves the profile where it was.
 * ScanDevices takes "" for every drive; the scan is queued. */
QX_EXPORT const wchar_t* qxBackupDesktop_Setup(void);
QX_EXPORT const wchar_t* qxBackupDesktop_ListProfiles(void);
QX_EXPORT const wchar_t* qxBackupDesktop_SetDefaultProfile(const wchar_t* profileName);
QX_EXPORT const wchar_t* qxBackupDesktop_MoveCurrentProfile(const wchar_t* destination);
QX_EXPORT const wchar_t* qxBackupDesktop_ScanDevices(const wchar_t* folder);

/* ---- Online account and service links -----------------------------------
 * CreateAccount takes null itemCode, language and country; SetCredential a
 * null country; SetInfo null texts (its country comes first). Account
 * creation and SendHttpRequest are queued; the others wait for the service
 * on the caller's thread. SendHttpRequest takes http and https addresses
 * only, follows redirects to those only, and checks the peer. */
QX_EXPORT const wchar_t* qxBackup_OnlineSetProvider(const wchar_t* provider);
QX_EXPORT const wchar_t* qxBackup_OnlineGetAccountSpace(void);
QX_EXPORT const wchar_t* qxBackup_OnlineCreateAccount(const wchar_t* login, const wchar_t* password,
                                                      const wchar_t* itemCode, const wchar_t* language,
                                                      const wchar_t* country, bool optInService,
                                                      bool optInPartner);
QX_EXPORT const wchar_t* qxBackup_OnlineSetCredential(const wchar_t* login, const wchar_t* password,
                                                      const wchar_t* country);
QX_EXPORT const wchar_t* qxBackup_OnlineSetInfo(const wchar_t* country, const wchar_t* login,
                                                const wchar_t* password);
QX_EXPORT const wchar_t* qxBackup_OnlineGetLoginLink(void);
QX_EXPORT const wchar_t* qxBackup_OnlineGetMyAccountLink(void);
QX_EXPORT const wchar_t* qxBackup_OnlineGetSearchLink(bool relogin);
QX_EXPORT const wchar_t* qxBackup_OnlineGetPurchaseLink(bool relogin);
QX_EXPORT const wchar_t* qxBackup_OnlineGetSLACountryList(void);
QX_EXPORT const wchar_t* qxBackup_SendHttpRequest(const wchar_t* address);

/* ---- Drives, files and system information -------------------------------
 * GetLocalDrives, RefreshLocalDrives, RescanPluggedDevices, LoadFileUtf8
 * and FileExists work whatever is pending (and empty it on success).
 * GetDeviceCapacity takes null for the data path's volume; sizes are whole
 * mebibytes, "free" the space available to the user. FileExists answers
 * "true" or "false". SaveFileUtf8 replaces the file as a whole; LoadFileUtf8
 * fails on bytes that are not UTF-8. CopyFile, ThreadCopyFile and
 * DeleteFileOrFolder refuse an empty path, "/", the home folder, the
 * engine's data and application paths and any folder holding one of them
 * (however spelled). ThreadCopyFile copies on a thread of its own after
 * half a second; its failures arrive as "exception" events; a copy not yet
 * begun is dropped by qxBackup_TearDown and by unloading the library. */
QX_EXPORT const wchar_t* qxBackup_GetLocalDrives(void);
QX_EXPORT const wchar_t* qxBackup_RefreshLocalDrives(void);
QX_EXPORT const wchar_t* qxBackup_RescanPluggedDevices(void);
QX_EXPORT const wchar_t* qxBackup_GetDeviceCapacity(const wchar_t* path);
QX_EXPORT const wchar_t* qxBackup_GetUserAppDataPath(void);
QX_EXPORT const wchar_t* qxBackup_GetLogonUserName(void);
QX_EXPORT const wchar_t* qxBackup_GetComputerName(void);
QX_EXPORT const wchar_t* qxBackup_LoadFileUtf8(const wchar_t* path);
QX_EXPORT const wchar_t* qxBackup_SaveFileUtf8(const wchar_t* path, const wchar_t* text);
QX_EXPORT const wchar_t* qxBackup_AppendFileUtf8(const wchar_t* path, const wchar_t* text);
QX_EXPORT const wchar_t* qxBackup_FileExists(const wchar_t* path);
QX_EXPORT const wchar_t* qxBackup_CopyFile(const wchar_t* source, const wchar_t* destination);
QX_EXPORT const wchar_t* qxBackup_ThreadCopyFile(const wchar_t* source, const wchar_t* destination);
QX_EXPORT const wchar_t* qxBackup_DeleteFileOrFolder(const wchar_t* path);
QX_EXPORT const wchar_t* qxBackup_CreateFolder(const wchar_t* path);

/* ---- Application services: set-up, texts, language, proxy ---------------
 * Order: meta tags, qxAPP_Setup, qxAPP_SetEventCallBack, qxAPP_Start, the
 * proxy; texts, language and application information at any time;
 * qxAPP_TearDown last, after the backup engine is torn down. qxAPP_Setup and
 * qxAPP_Translate work whatever is pending (and empty it on success);
 * qxAPP_TearDown empties it on success. The application callback follows
 * the rules of the backup callback. qxAPP_GetAppInfo and
 * qxAPP_GetProxySetting answer a single element without declaration;
 * qxAPP_SetProxySetting takes null host, user and password as empty. */
QX_EXPORT const wchar_t* qxAPP_Setup(const wchar_t* dataPath, const wchar_t* applicationName, int argc, char** argv,
                                     const wchar_t* branding);
QX_EXPORT const wchar_t* qxAPP_Start(const wchar_t* installPath, const wchar_t* branding, const wchar_t* productId,
                                     const wchar_t* productVersion);
QX_EXPORT const wchar_t* qxAPP_TearDown(void);
QX_EXPORT const wchar_t* qxAPP_SetEventCallBack(EventCallBackFn callback, void* userData);
QX_EXPORT const wchar_t* qxAPP_SetMetaTag(const wchar_t* tag, const wchar_t* value);
QX_EXPORT const wchar_t* qxAPP_Translate(const wchar_t* key);
QX_EXPORT const wchar_t* qxAPP_SetLanguage(const wchar_t* language);
QX_EXPORT const wchar_t* qxAPP_GetAppInfo(const wchar_t* applicationName);
QX_EXPORT const wchar_t* qxAPP_GetProxySetting(bool system);
QX_EXPORT const wchar_t* qxAPP_SetProxySetting(bool system, const wchar_t* host, int port, const wchar_t* user,
                                               const wchar_t* password);
/* The engine's trace stays off for the rest of the process: its file is
 * never looked for, opened or emptied, whatever exists under the working
 * folder. Called first by a process that only asks a running copy (which
 * may be tracing into that file) to stop. Never refuses; answers the empty
 * text and leaves the channel as it is. */
QX_EXPORT const wchar_t* qxAPP_KeepTraceOff(void);

/* ---- Application services: tasks ----------------------------------------
 * Update, download, installer and device scan are queued; their results are
 * application events. CheckForUpdate's two unsigned longs are unused (0);
 * mode is "FIRSTINSTALL", "NEXTLAUNCH", "MANUALUPDATE", "FORCEUPDATE" or
 * "MANAGER". IsManagerInstalled and IsProcessRunning answer a single element
 * without declaration. The two login-item functions answer true on success,
 * false on any failure, and never look at or touch the channel. */
QX_EXPORT const wchar_t* qxAPP_CheckForUpdate(const wchar_t* product, const wchar_t* version, const wchar_t* vid,
                                              const wchar_t* pid, unsigned long unused1, unsigned long unused2,
                                              const wchar_t* language, const wchar_t* updateFolder,
                                              const wchar_t* mode, bool launchedByManager);
QX_EXPORT const wchar_t* qxAPP_StartUpdateDownload(const wchar_t* destinationFolder);
QX_EXPORT const wchar_t* qxAPP_StopDownload(void);
QX_EXPORT const wchar_t* qxAPP_LaunchUpdate(const wchar_t* installedPath, const wchar_t* newApplicationPath,
                                            int deleteDownload);
QX_EXPORT const wchar_t* qxAPP_XstallSoftware(const wchar_t* applicationAlias, bool install);
QX_EXPORT const wchar_t* qxAPP_IsManagerInstalled(void);
QX_EXPORT const wchar_t* qxAPP_IsProcessRunning(const wchar_t* processName);
QX_EXPORT bool qxAPP_CreateDesktopLoginItem(const wchar_t* applicationPath);
QX_EXPORT bool qxAPP_RemoveDesktopLoginItem(const wchar_t* applicationPath);
QX_EXPORT const wchar_t* qxAPP_StartButtonListener(const wchar_t* deviceSerial);
QX_EXPORT const wchar_t* qxAPP_ScanDevices(void);

#endif /* QXBACKUP_H */
