// Every function of the qxBackup_, qxBackupDesktop_ and qxAPP_ families,
// each handing its call to the fake's state (FakeEngine.cpp). Compiled
// against qxBackup.h, so a function whose signature differs from the
// header's does not build.

#include "FakeEngineDetail.h"

using namespace qx::fake::detail;
using qx::fake::Channel;

// The error functions hand over a channel instead of a name and argument list, since they act on
// the channel's state. The context goes on as the raw pointer, null included, and not as an arg()
// text.
QX_EXPORT const wchar_t* qxBackup_GetLastError(const wchar_t* context)
{
    return getLastError(Channel::Backup, context);
}

// The two IsErrorSet functions answer an int. The tests compare it with 0 for an empty channel and
// 1 for a pending error, so a plain flag text would not do here.
QX_EXPORT int qxBackup_IsErrorSet(void)
{
    return isErrorSet(Channel::Backup);
}

QX_EXPORT const wchar_t* qxBackup_ClearLastError(void)
{
    return clearLastError(Channel::Backup);
}

// The application family's version has no context parameter, so nullptr stands in for it in the
// shared getLastError. Passing a text here would give the application channel a context that its
// callers never supplied.
QX_EXPORT const wchar_t* qxAPP_GetLastError(void)
{
    return getLastError(Channel::Application, nullptr);
}

QX_EXPORT int qxAPP_IsErrorSet(void)
{
    return isErrorSet(Channel::Application);
}

QX_EXPORT const wchar_t* qxAPP_ClearLastError(void)
{
    return clearLastError(Channel::Application);
}

// __func__ is the unqualified name of the enclosing function, so the name under which a call is
// recorded and its script found is the exported name itself. A body copied to a new export needs
// its argument list changed, but no name.
QX_EXPORT const wchar_t* qxBackup_Setup(const wchar_t* onlineProvider)
{
    return textCall(__func__, {arg(onlineProvider)});
}

// Arguments are recorded in parameter order, and a test reads them by index: dataPath is args[0],
// branding args[1], productId args[2] and productVersion args[3]. All four have the same type, so
// a swap in this list would compile and show up only in the recorded call.
QX_EXPORT const wchar_t* qxBackup_Start(const wchar_t* dataPath, const wchar_t* branding,
                                        const wchar_t* productId, const wchar_t* productVersion)
{
    return textCall(__func__, {arg(dataPath), arg(branding), arg(productId), arg(productVersion)});
}

// The empty braces make an empty argument vector. A script for a function without parameters must
// not read args.at(0), which throws on an empty vector.
QX_EXPORT const wchar_t* qxBackup_Stop(void)
{
    return textCall(__func__, {});
}

QX_EXPORT const wchar_t* qxBackup_TearDown(void)
{
    return textCall(__func__, {});
}

QX_EXPORT const wchar_t* qxBackup_SetPath(const wchar_t* dataPath)
{
    return textCall(__func__, {arg(dataPath)});
}

QX_EXPORT const wchar_t* qxBackup_GetEngineStatus(void)
{
    return textCall(__func__, {});
}

QX_EXPORT const wchar_t* qxBackup_IsBackupRunning(void)
{
    return textCall(__func__, {});
}

QX_EXPORT const wchar_t* qxBackup_IsLiveBackupSupported(void)
{
    return textCall(__func__, {});
}

QX_EXPORT const wchar_t* qxBackup_EngineCapabilities(void)
{
    return textCall(__func__, {});
}

QX_EXPORT const wchar_t* qxBackup_IsLaunchedFromDriveRoot(void)
{
    return textCall(__func__, {});
}

// textCall receives the arguments as texts and nothing else, so the limit on the number of events
// travels as a decimal text: maxEvents 50 is passed as "50".
QX_EXPORT const wchar_t* qxBackup_GetEvents(unsigned int maxEvents)
{
    return textCall(__func__, {arg(maxEvents)});
}

// The callback and userData must reach the fake as usable pointers, so this goes through
// callbackCall and not textCall. The channel is named here because it decides which fireEvent()
// calls reach the callback; with the wrong one, events fired on Backup would not arrive.
QX_EXPORT const wchar_t* qxBackup_SetEventCallBack(EventCallBackFn callback, void* userData)
{
    return callbackCall(__func__, Channel::Backup, callback, userData);
}

QX_EXPORT const wchar_t* qxBackup_ListProfiles(void)
{
    return textCall(__func__, {});
}

// A bool selects the flag overload of arg(), so allProfiles is recorded as "true" or "false" in
// args[1], never as a number. Expected values in tests have to be written the same way.
QX_EXPORT const wchar_t* qxBackup_ListProfilesExt(const wchar_t* hostId, bool allProfiles)
{
    return textCall(__func__, {arg(hostId), arg(allProfiles)});
}

QX_EXPORT const wchar_t* qxBackup_ReadProfile(const wchar_t* profileName)
{
    return textCall(__func__, {arg(profileName)});
}

// A null hint is recorded as "(null)" and an empty one as an empty text, so a test can tell an
// omitted hint from a blank one. The password is args[1] and is recorded as it was passed.
QX_EXPORT const wchar_t* qxBackup_CreateProfile(const wchar_t* profileName, const wchar_t* password,
                                                const wchar_t* passwordHint)
{
    return textCall(__func__, {arg(profileName), arg(password), arg(passwordHint)});
}

QX_EXPORT const wchar_t* qxBackup_UpdateCurrentProfile(const wchar_t* profileXml)
{
    return textCall(__func__, {arg(profileXml)});
}

// Unlike qxBackup_UpdateCurrentProfile, this one names its profile, so the XML is args[1] here and
// args[0] there. A script shared by both has to allow for that.
QX_EXPORT const wchar_t* qxBackup_UpdateUnloadedProfile(const wchar_t* profileName, const wchar_t* profileXml)
{
    return textCall(__func__, {arg(profileName), arg(profileXml)});
}

QX_EXPORT const wchar_t* qxBackup_SetCurrentProfile(const wchar_t* profileName, const wchar_t* password)
{
    return textCall(__func__, {arg(profileName), arg(password)});
}

QX_EXPORT const wchar_t* qxBackup_DeleteProfile(const wchar_t* profileName)
{
    return textCall(__func__, {arg(profileName)});
}

QX_EXPORT const wchar_t* qxBackup_LogOffCurrentProfile(void)
{
    return textCall(__func__, {});
}

// There is no profile name and no old password among the arguments: a test sees the new password
// in args[0] and its hint in args[1].
QX_EXPORT const wchar_t* qxBackup_ChangeCurrentProfilePassword(const wchar_t* newPassword,
                                                               const wchar_t* newPasswordHint)
{
    return textCall(__func__, {arg(newPassword), arg(newPasswordHint)});
}

QX_EXPORT const wchar_t* qxBackup_SetDefaultProfile(const wchar_t* profileName)
{
    return textCall(__func__, {arg(profileName)});
}

QX_EXPORT const wchar_t* qxBackup_IsConfigFound(const wchar_t* dataFolder)
{
    return textCall(__func__, {arg(dataFolder)});
}

// This function and qxBackup_ExcludeTargetUri share one result buffer, so a caller has to copy the
// answer of one before calling the other. They are still scripted and logged separately, because
// __func__ differs.
QX_EXPORT const wchar_t* qxBackup_IncludeTargetUri(const wchar_t* targetsXml, const wchar_t* uri)
{
    return textCall(__func__, {arg(targetsXml), arg(uri)});
}

QX_EXPORT const wchar_t* qxBackup_ExcludeTargetUri(const wchar_t* targetsXml, const wchar_t* uri)
{
    return textCall(__func__, {arg(targetsXml), arg(uri)});
}

QX_EXPORT const wchar_t* qxBackup_IsUriIncluded(const wchar_t* targetsXml, const wchar_t* uri)
{
    return textCall(__func__, {arg(targetsXml), arg(uri)});
}

QX_EXPORT const wchar_t* qxBackup_HasChildrenUriIncluded(const wchar_t* targetsXml, const wchar_t* uri)
{
    return textCall(__func__, {arg(targetsXml), arg(uri)});
}

// The second argument is a document of URIs, where the neighbouring functions take a single URI. A
// script that compares args[1] with one address would therefore not match here.
QX_EXPORT const wchar_t* qxBackup_GetUriInclusionState(const wchar_t* targetsXml, const wchar_t* urisXml)
{
    return textCall(__func__, {arg(targetsXml), arg(urisXml)});
}

// With no return value, a scripted error can be noticed only on the backup channel, for instance
// through qxBackup_IsErrorSet. The include flag is args[3], after the rule type, the location and
// the URI.
QX_EXPORT void qxBackup_OptionsAddTarget(const wchar_t* ruleType, const wchar_t* location, const wchar_t* uri,
                                         bool include)
{
    voidCall(__func__, {arg(ruleType), arg(location), arg(uri), arg(include)});
}

QX_EXPORT void qxBackup_OptionsClearTargets(const wchar_t* ruleType, const wchar_t* location)
{
    voidCall(__func__, {arg(ruleType), arg(location)});
}

// The answer 0 also stands for an error or a refusal, so a caller that must tell "not included"
// from "failed" has to look at the backup channel as well.
QX_EXPORT int qxBackup_OptionsIsTargetIncluded(const wchar_t* ruleType, const wchar_t* location,
                                               const wchar_t* uri)
{
    return intCall(__func__, {arg(ruleType), arg(location), arg(uri)});
}

QX_EXPORT const wchar_t* qxBackup_GetHostFileSystemDaoRoot(void)
{
    return textCall(__func__, {});
}

QX_EXPORT const wchar_t* qxBackup_GetDeviceFileSystemDaoRoot(void)
{
    return textCall(__func__, {});
}

QX_EXPORT const wchar_t* qxBackup_GetLocalHostFileSystemDaoRoot(void)
{
    return textCall(__func__, {});
}

QX_EXPORT const wchar_t* qxBackup_GetOnlineFileSystemDaoRoot(void)
{
    return textCall(__func__, {});
}

// This name differs from qxBackup_GetLocalHostFileSystemDaoRoot only by "Online", yet it is an
// export of its own. An answer scripted for one is not given by the other, and calls() lists them
// apart.
QX_EXPORT const wchar_t* qxBackup_OnlineGetLocalHostFileSystemDaoRoot(void)
{
    return textCall(__func__, {});
}

// The count needs the unsigned long overload of arg(). Without an exact match, the conversions to
// int, unsigned int and bool would rank equally and the call would not compile.
QX_EXPORT const wchar_t* qxBackup_GetChildren(const wchar_t* parentFullId, unsigned long itemsPerEvent)
{
    return textCall(__func__, {arg(parentFullId), arg(itemsPerEvent)});
}

QX_EXPORT const wchar_t* qxBackup_ReadChildren(const wchar_t* parentFullId, unsigned long itemsPerEvent)
{
    return textCall(__func__, {arg(parentFullId), arg(itemsPerEvent)});
}

QX_EXPORT const wchar_t* qxBackup_ReadItems(const wchar_t* childrenXml, unsigned long batchSize)
{
    return textCall(__func__, {arg(childrenXml), arg(batchSize)});
}

QX_EXPORT const wchar_t* qxBackup_RenameItem(const wchar_t* fullId, const wchar_t* newName)
{
    return textCall(__func__, {arg(fullId), arg(newName)});
}

// The items come as one XML document and are recorded whole in args[0], so moving several items is
// still a single logged call. qxBackup_CopyItems has the same argument order, and only the name
// tells a move from a copy.
QX_EXPORT const wchar_t* qxBackup_MoveItems(const wchar_t* itemsXml, const wchar_t* destinationFullId)
{
    return textCall(__func__, {arg(itemsXml), arg(destinationFullId)});
}

QX_EXPORT const wchar_t* qxBackup_CopyItems(const wchar_t* itemsXml, const wchar_t* destinationFullId)
{
    return textCall(__func__, {arg(itemsXml), arg(destinationFullId)});
}

QX_EXPORT const wchar_t* qxBackup_DeleteItem(const wchar_t* fullId)
{
    return textCall(__func__, {arg(fullId)});
}

QX_EXPORT const wchar_t* qxBackup_GetDeviceUriFromItem(const wchar_t* fullId, const wchar_t* daoId)
{
    return textCall(__func__, {arg(fullId), arg(daoId)});
}

QX_EXPORT const wchar_t* qxBackup_RefreshLocalDao(const wchar_t* daoId)
{
    return textCall(__func__, {arg(daoId)});
}

QX_EXPORT const wchar_t* qxBackup_GetParentPath(const wchar_t* path)
{
    return textCall(__func__, {arg(path)});
}

QX_EXPORT const wchar_t* qxBackup_StartSync(const wchar_t* job)
{
    return textCall(__func__, {arg(job)});
}

QX_EXPORT const wchar_t* qxBackup_StopSync(const wchar_t* job)
{
    return textCall(__func__, {arg(job)});
}

QX_EXPORT const wchar_t* qxBackup_StartRestore(const wchar_t* snapshotFullId, const wchar_t* destination)
{
    return textCall(__func__, {arg(snapshotFullId), arg(destination)});
}

// The wait flag changes nothing in this body; it is only passed on as "true" or "false" in
// args[3]. A test that needs a slow restore has to script the delay itself.
QX_EXPORT const wchar_t* qxBackup_StartRestoreFromIdList(const wchar_t* targetsXml, const wchar_t* daoId,
                                                         const wchar_t* destination, bool wait)
{
    return textCall(__func__, {arg(targetsXml), arg(daoId), arg(destination), arg(wait)});
}

QX_EXPORT const wchar_t* qxBackup_StopRestore(void)
{
    return textCall(__func__, {});
}

QX_EXPORT const wchar_t* qxBackup_StartSizeEstimator(const wchar_t* syncRulesXml, bool online)
{
    return textCall(__func__, {arg(syncRulesXml), arg(online)});
}

QX_EXPORT const wchar_t* qxBackup_StopSizeEstimator(void)
{
    return textCall(__func__, {});
}

QX_EXPORT const wchar_t* qxBackup_SecureDroppedItems(const wchar_t* vaultFolderFullId,
                                                     const wchar_t* droppedXml)
{
    return textCall(__func__, {arg(vaultFolderFullId), arg(droppedXml)});
}

QX_EXPORT const wchar_t* qxBackup_SecureStopDroppedItems(void)
{
    return textCall(__func__, {});
}

// The lower-case "upload" here and "stopUpload" in qxBackup_stopUploadDroppedItems are part of the
// exported names. Scripts must spell them exactly so, since setAnswer() throws for a name that is
// not an export.
QX_EXPORT const wchar_t* qxBackup_uploadDroppedItems(const wchar_t* onlineFolder, const wchar_t* droppedXml)
{
    return textCall(__func__, {arg(onlineFolder), arg(droppedXml)});
}

QX_EXPORT const wchar_t* qxBackup_stopUploadDroppedItems(void)
{
    return textCall(__func__, {});
}

// The desktop family repeats some endings of the qxBackup_ family, but this Setup takes no
// provider. Each is known by its full name, so a test that scripts qxBackup_Setup leaves this one
// unscripted.
QX_EXPORT const wchar_t* qxBackupDesktop_Setup(void)
{
    return textCall(__func__, {});
}

QX_EXPORT const wchar_t* qxBackupDesktop_ListProfiles(void)
{
    return textCall(__func__, {});
}

QX_EXPORT const wchar_t* qxBackupDesktop_SetDefaultProfile(const wchar_t* profileName)
{
    return textCall(__func__, {arg(profileName)});
}

QX_EXPORT const wchar_t* qxBackupDesktop_MoveCurrentProfile(const wchar_t* destination)
{
    return textCall(__func__, {arg(destination)});
}

QX_EXPORT const wchar_t* qxBackupDesktop_ScanDevices(const wchar_t* folder)
{
    return textCall(__func__, {arg(folder)});
}

QX_EXPORT const wchar_t* qxBackup_OnlineSetProvider(const wchar_t* provider)
{
    return textCall(__func__, {arg(provider)});
}

QX_EXPORT const wchar_t* qxBackup_OnlineGetAccountSpace(void)
{
    return textCall(__func__, {});
}

// The two opt-in flags are neighbours of the same type, args[5] for the service and args[6] for
// the partner. The compiler cannot notice them being exchanged, so their order in the list below
// has to follow the parameters.
QX_EXPORT const wchar_t* qxBackup_OnlineCreateAccount(const wchar_t* login, const wchar_t* password,
                                                      const wchar_t* itemCode, const wchar_t* language,
                                                      const wchar_t* country, bool optInService,
                                                      bool optInPartner)
{
    return textCall(__func__, {arg(login), arg(password), arg(itemCode), arg(language), arg(country),
                               arg(optInService), arg(optInPartner)});
}

// The order is login, password, country here, but country, login, password in
// qxBackup_OnlineSetInfo. As every parameter is a wide text, a mix-up compiles; the login is
// args[0] in this call and args[1] in that one.
QX_EXPORT const wchar_t* qxBackup_OnlineSetCredential(const wchar_t* login, const wchar_t* password,
                                                      const wchar_t* country)
{
    return textCall(__func__, {arg(login), arg(password), arg(country)});
}

QX_EXPORT const wchar_t* qxBackup_OnlineSetInfo(const wchar_t* country, const wchar_t* login,
                                                const wchar_t* password)
{
    return textCall(__func__, {arg(country), arg(login), arg(password)});
}

QX_EXPORT const wchar_t* qxBackup_OnlineGetLoginLink(void)
{
    return textCall(__func__, {});
}

QX_EXPORT const wchar_t* qxBackup_OnlineGetMyAccountLink(void)
{
    return textCall(__func__, {});
}

// The relogin flag is the single recorded argument, as it is for qxBackup_OnlineGetPurchaseLink. A
// call with relogin set therefore compares equal to a vector holding just the text "true".
QX_EXPORT const wchar_t* qxBackup_OnlineGetSearchLink(bool relogin)
{
    return textCall(__func__, {arg(relogin)});
}

QX_EXPORT const wchar_t* qxBackup_OnlineGetPurchaseLink(bool relogin)
{
    return textCall(__func__, {arg(relogin)});
}

QX_EXPORT const wchar_t* qxBackup_OnlineGetSLACountryList(void)
{
    return textCall(__func__, {});
}

// The body opens no connection: the address is passed on as an argument, and the reply is whatever
// text the fake answers for this name.
QX_EXPORT const wchar_t* qxBackup_SendHttpRequest(const wchar_t* address)
{
    return textCall(__func__, {arg(address)});
}

QX_EXPORT const wchar_t* qxBackup_GetLocalDrives(void)
{
    return textCall(__func__, {});
}

QX_EXPORT const wchar_t* qxBackup_RefreshLocalDrives(void)
{
    return textCall(__func__, {});
}

QX_EXPORT const wchar_t* qxBackup_RescanPluggedDevices(void)
{
    return textCall(__func__, {});
}

QX_EXPORT const wchar_t* qxBackup_GetDeviceCapacity(const wchar_t* path)
{
    return textCall(__func__, {arg(path)});
}

QX_EXPORT const wchar_t* qxBackup_GetUserAppDataPath(void)
{
    return textCall(__func__, {});
}

QX_EXPORT const wchar_t* qxBackup_GetLogonUserName(void)
{
    return textCall(__func__, {});
}

QX_EXPORT const wchar_t* qxBackup_GetComputerName(void)
{
    return textCall(__func__, {});
}

QX_EXPORT const wchar_t* qxBackup_LoadFileUtf8(const wchar_t* path)
{
    return textCall(__func__, {arg(path)});
}

// The body writes no file. A test that checks what was saved reads the path from args[0] and the
// content from args[1], and one that needs the content back scripts qxBackup_LoadFileUtf8 to
// answer it.
QX_EXPORT const wchar_t* qxBackup_SaveFileUtf8(const wchar_t* path, const wchar_t* text)
{
    return textCall(__func__, {arg(path), arg(text)});
}

QX_EXPORT const wchar_t* qxBackup_AppendFileUtf8(const wchar_t* path, const wchar_t* text)
{
    return textCall(__func__, {arg(path), arg(text)});
}

// The reply is a text even though the question is a yes or no, so a test scripts the document or
// word its caller expects. No look at the real disk is made here.
QX_EXPORT const wchar_t* qxBackup_FileExists(const wchar_t* path)
{
    return textCall(__func__, {arg(path)});
}

QX_EXPORT const wchar_t* qxBackup_CopyFile(const wchar_t* source, const wchar_t* destination)
{
    return textCall(__func__, {arg(source), arg(destination)});
}

// The body starts no thread; it makes the same kind of call as qxBackup_CopyFile, under its own
// name. A test that depends on the copy finishing later has to bring that about itself, for
// example with an event.
QX_EXPORT const wchar_t* qxBackup_ThreadCopyFile(const wchar_t* source, const wchar_t* destination)
{
    return textCall(__func__, {arg(source), arg(destination)});
}

QX_EXPORT const wchar_t* qxBackup_DeleteFileOrFolder(const wchar_t* path)
{
    return textCall(__func__, {arg(path)});
}

QX_EXPORT const wchar_t* qxBackup_CreateFolder(const wchar_t* path)
{
    return textCall(__func__, {arg(path)});
}

// argc and argv are folded into one text by argvText, so five parameters become four recorded
// arguments. The command line is args[2] and branding is args[3], not args[4].
QX_EXPORT const wchar_t* qxAPP_Setup(const wchar_t* dataPath, const wchar_t* applicationName, int argc,
                                     char** argv, const wchar_t* branding)
{
    return textCall(__func__, {arg(dataPath), arg(applicationName), argvText(argc, argv), arg(branding)});
}

QX_EXPORT const wchar_t* qxAPP_Start(const wchar_t* installPath, const wchar_t* branding,
                                     const wchar_t* productId, const wchar_t* productVersion)
{
    return textCall(__func__, {arg(installPath), arg(branding), arg(productId), arg(productVersion)});
}

QX_EXPORT const wchar_t* qxAPP_TearDown(void)
{
    return textCall(__func__, {});
}

// The application channel keeps its callback apart from the backup channel's, so a program that
// wants both kinds of events has to register twice, once with each function.
QX_EXPORT const wchar_t* qxAPP_SetEventCallBack(EventCallBackFn callback, void* userData)
{
    return callbackCall(__func__, Channel::Application, callback, userData);
}

QX_EXPORT const wchar_t* qxAPP_SetMetaTag(const wchar_t* tag, const wchar_t* value)
{
    return textCall(__func__, {arg(tag), arg(value)});
}

// The key is args[0], which is what a translating script reads to choose its text. Because the
// answer is held per function, the text for one key is valid only until the next key is
// translated, and callers must copy it first.
QX_EXPORT const wchar_t* qxAPP_Translate(const wchar_t* key)
{
    return textCall(__func__, {arg(key)});
}

QX_EXPORT const wchar_t* qxAPP_KeepTraceOff(void)
{
    return textCall(__func__, {});
}

QX_EXPORT const wchar_t* qxAPP_SetLanguage(const wchar_t* language)
{
    return textCall(__func__, {arg(language)});
}

QX_EXPORT const wchar_t* qxAPP_GetAppInfo(const wchar_t* applicationName)
{
    return textCall(__func__, {arg(applicationName)});
}

QX_EXPORT const wchar_t* qxAPP_GetProxySetting(bool system)
{
    return textCall(__func__, {arg(system)});
}

// The port is an int and is recorded in decimal, so 8080 becomes "8080" in args[2]. The system
// flag comes before it as "true" or "false" in args[0], and the password is last in args[4].
QX_EXPORT const wchar_t* qxAPP_SetProxySetting(bool system, const wchar_t* host, int port,
                                               const wchar_t* user, const wchar_t* password)
{
    return textCall(__func__, {arg(system), arg(host), arg(port), arg(user), arg(password)});
}

// The two unused numbers are recorded too, which keeps every index equal to the parameter's
// position: they are args[4] and args[5], language is args[6] and launchedByManager is args[9].
// Leaving them out would shift all that follows.
QX_EXPORT const wchar_t* qxAPP_CheckForUpdate(const wchar_t* product, const wchar_t* version,
                                              const wchar_t* vid, const wchar_t* pid, unsigned long unused1,
                                              unsigned long unused2, const wchar_t* language,
                                              const wchar_t* updateFolder, const wchar_t* mode,
                                              bool launchedByManager)
{
    return textCall(__func__, {arg(product), arg(version), arg(vid), arg(pid), arg(unused1), arg(unused2),
                               arg(language), arg(updateFolder), arg(mode), arg(launchedByManager)});
}

QX_EXPORT const wchar_t* qxAPP_StartUpdateDownload(const wchar_t* destinationFolder)
{
    return textCall(__func__, {arg(destinationFolder)});
}

QX_EXPORT const wchar_t* qxAPP_StopDownload(void)
{
    return textCall(__func__, {});
}

// deleteDownload is an int and not a bool, so a caller passing 1 is recorded as "1" in args[2]. A
// test that expects "true" there would fail.
QX_EXPORT const wchar_t* qxAPP_LaunchUpdate(const wchar_t* installedPath, const wchar_t* newApplicationPath,
                                            int deleteDownload)
{
    return textCall(__func__, {arg(installedPath), arg(newApplicationPath), arg(deleteDownload)});
}

// One export serves both directions, so the log shows the same name for installing and removing.
// Tests have to look at args[1], "true" for install.
QX_EXPORT const wchar_t* qxAPP_XstallSoftware(const wchar_t* applicationAlias, bool install)
{
    return textCall(__func__, {arg(applicationAlias), arg(install)});
}

QX_EXPORT const wchar_t* qxAPP_IsManagerInstalled(void)
{
    return textCall(__func__, {});
}

QX_EXPORT const wchar_t* qxAPP_IsProcessRunning(const wchar_t* processName)
{
    return textCall(__func__, {arg(processName)});
}

// The answer is a real bool, and false covers an error and a refusal as well as a plain no. Only
// the error channel tells these apart, and the same holds for qxAPP_RemoveDesktopLoginItem.
QX_EXPORT bool qxAPP_CreateDesktopLoginItem(const wchar_t* applicationPath)
{
    return boolCall(__func__, {arg(applicationPath)});
}

QX_EXPORT bool qxAPP_RemoveDesktopLoginItem(const wchar_t* applicationPath)
{
    return boolCall(__func__, {arg(applicationPath)});
}

QX_EXPORT const wchar_t* qxAPP_StartButtonListener(const wchar_t* deviceSerial)
{
    return textCall(__func__, {arg(deviceSerial)});
}

QX_EXPORT const wchar_t* qxAPP_ScanDevices(void)
{
    return textCall(__func__, {});
}
