/*
 * Matches each argument against one table of option names and stores the outcome in the parser's
 * fields. winningTest picks the option, valueOf cuts out its value and actionOf settles the
 * action; parse, actionIn and wipePasswords all rest on winningTest, so they agree on what an
 * argument is. wipePasswords leaves only the option's name of a password argument in argv, so
 * parse needs a list taken from argv before that call to get the values.
 */
#include "parser/CommandLineParser.h"

#include "core/InstallPathSingleton.h"

#include <cstring>

namespace qx {
namespace parser {

namespace {

// The chain of tests after the lone "--stop" test, in the order they are
// tried; the first that succeeds acts.
enum Test {
    // The position is both the priority and the index into kNames: T_PWD is 10 and kNames[10] is
    // "--pwd". Moving an entry changes which option wins.
    T_QUICKSTOP,
    T_MOVETO,
    T_RESET,
    T_CHANGEPASSWORD,
    T_Q9,
    T_SKIPINSTALLER,
    T_SKIPSPLASHSCREEN,
    T_DATAPATH,
    T_DATA_PATH,
    T_PROFILE,
    T_PWD,
    T_OLDPWD,
    T_NEWPWD,
    T_FORCEBACKUP,
    T_NOAUTOSCAN,
    T_MANAGERINSTALL,
    T_UNINSTALL,
    T_NOAUTOUPDATE,
    T_REVISION,
    T_BRANDING,
    T_LAUNCHBYMANAGER,
    T_MINIMIZED,
    T_NONE
};

// Same order as Test. The assertion below compares the number of names only, so two swapped names
// would still compile.
const char* const kNames[] = {
    "--quickstop",       "--moveto",          "--reset",        "--changepassword", "--q9",
    "--skipInstaller",   "--skipSplashscreen", "--datapath",    "--data-path",      "--profile",
    "--pwd",             "--oldpwd",          "--newpwd",       "--force-backup",   "--no-autoscan",
    "--manager-install", "--uninstall",       "--no-auto-update", "--revision",     "--branding",
    "--launch-by-manager", "--minimized",
};
static_assert(sizeof kNames / sizeof kNames[0] == T_NONE, "one name per test");

Test winningTest(const QString& argument)
{
    if (argument == QLatin1String(kNames[T_QUICKSTOP]))
        return T_QUICKSTOP;
    // The name may stand anywhere in the argument, so text inside a value counts too:
    // "--datapath=/a--reset" gives T_RESET, which is tried before T_DATAPATH.
    for (int test = T_MOVETO; test < T_NONE; ++test) {
        if (argument.contains(QLatin1String(kNames[test])))
            return static_cast<Test>(test);
    }
    return T_NONE;
}

// The value of an option: the argument without "=" and double quotes, then
// without every occurrence of the option's name.
QString valueOf(const QString& working, Test test)
{
    // For --profile="Home" the caller passes --profileHome and gets Home back. An option written
    // alone gives an empty value.
    QString value = working;
    value.remove(QLatin1String(kNames[test]));
    return value;
}

// The action an argument whose winning test is `test` asks for, or
// `current` when it asks for none.
int actionOf(const QString& argument, Test test, int current)
{
    // "--stop" contains no name from the table, so its test is T_NONE and the default branch
    // returns the action set here.
    if (argument == QLatin1String("--stop"))
        current = CommandLineParser::ACTION_STOP;
    switch (test) {
    case T_QUICKSTOP:
        return CommandLineParser::ACTION_QUICKSTOP;
    case T_MOVETO:
        return CommandLineParser::ACTION_MOVETO;
    case T_RESET:
        return CommandLineParser::ACTION_RESET;
    case T_CHANGEPASSWORD:
        return CommandLineParser::ACTION_CHANGEPASSWORD;
    case T_UNINSTALL:
        return CommandLineParser::ACTION_UNINSTALL;
    // Options that ask for no action keep what earlier arguments asked for.
    default:
        return current;
    }
}

} // namespace

int CommandLineParser::actionIn(const QStringList& arguments)
{
    int found = ACTION_NONE;
    // Each result feeds the next step, so the last action wins: --stop followed by --reset gives
    // 3.
    for (const QString& argument : arguments)
        found = actionOf(argument, winningTest(argument), found);
    return found;
}

void CommandLineParser::parse(const QStringList& arguments)
{
    for (const QString& argument : arguments) {
        QString working = argument;
        working.remove(QLatin1Char('='));
        working.remove(QLatin1Char('"'));

        // The untouched argument is tested, not the stripped copy: "--quickstop=" would otherwise
        // equal "--quickstop".
        const Test test = winningTest(argument);
        action = actionOf(argument, test, action);
        switch (test) {
        case T_QUICKSTOP:
        case T_MOVETO:
        case T_RESET:
        case T_CHANGEPASSWORD:
        case T_UNINSTALL:
            break;
        case T_Q9:
            q9 = true;
            break;
        case T_SKIPINSTALLER:
            skipInstaller = true;
            break;
        case T_SKIPSPLASHSCREEN:
            skipSplashscreen = true;
            break;
        case T_DATAPATH:
        case T_DATA_PATH:
            datapath = valueOf(working, test);
            // q9 has the value reached so far, so --q9 counts here only when it comes no later
            // than the data path.
            core::InstallPathSingleton::setInstallPath(datapath, q9);
            skipInstaller = true;
            break;
        case T_PROFILE:
            loginPolicy.profile = valueOf(working, test);
            loginPolicy.useProfile = true;
            break;
        case T_PWD:
        case T_OLDPWD:
            loginPolicy.password = valueOf(working, test);
            break;
        case T_NEWPWD:
            loginPolicy.newPassword = valueOf(working, test);
            break;
        case T_FORCEBACKUP:
            loginPolicy.forceBackup = true;
            break;
        case T_NOAUTOSCAN:
            loginPolicy.noAutoScan = true;
            break;
        case T_MANAGERINSTALL:
            loginPolicy.managerInstall = true;
            break;
        case T_NOAUTOUPDATE:
            autoUpdateEnabled = false;
            break;
        case T_REVISION:
            svnRevision = valueOf(working, test);
            break;
        case T_BRANDING:
            brandingName = valueOf(working, test);
            break;
        case T_LAUNCHBYMANAGER:
            launchedByManager = true;
            break;
        case T_MINIMIZED:
            startMinimized = true;
            break;
        case T_NONE:
            break;
        }
    }
}

void CommandLineParser::wipePasswords(int argc, char** argv)
{
    for (int i = 0; i < argc; ++i) {
        char* argument = argv[i];
        if (argument == nullptr)
            continue;
        const Test test = winningTest(QString::fromLocal8Bit(argument));
        if (test != T_PWD && test != T_OLDPWD && test != T_NEWPWD)
            continue;
        // The argument keeps the option's name and loses everything else;
        // its bytes stay where they are (the kernel shows this very memory
        // as the process's command line), the rest becomes zero bytes.
        const std::size_t length = std::strlen(argument);
        // The name was found in the argument, so it is no longer than the argument and the copy
        // below fits.
        const std::size_t nameLength = std::strlen(kNames[test]);
        // Clearing comes first, then the name goes to the front: --pwd=abc has 9 bytes and ends as
        // the 5 of --pwd followed by 4 zero bytes.
        std::memset(argument, 0, length);
        std::memcpy(argument, kNames[test], nameLength);
    }
}

// The profile's name and the other login options stay as they are. The returned reference allows
// chaining with overrideForceBackupPolicy.
CommandLineParser& CommandLineParser::resetLoginPolicy()
{
    loginPolicy.useProfile = false;
    loginPolicy.forceBackup = false;
    return *this;
}

CommandLineParser& CommandLineParser::overrideForceBackupPolicy()
{
    loginPolicy.forceBackup = true;
    return *this;
}

} // namespace parser
} // namespace qx
