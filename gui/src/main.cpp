// MorvaneBackup: until the start-up of the editions exists, the program reads
// its command line (the passwords on it are then wiped from the process's
// own arguments) and shows one plain window with its name and version.

#include "core/ApplicationSetup.h"
#include "parser/CommandLineParser.h"
#include "view/PlaceholderWindow.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    // The program's command line for the whole run.
    static qx::parser::CommandLineParser commandLine;
    commandLine.parse(application.arguments());
    qx::parser::CommandLineParser::wipePasswords(argc, argv);
    qx::core::setUpApplication(application);
    qx::view::PlaceholderWindow window;
    window.show();
    return application.exec();
}
