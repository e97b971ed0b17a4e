// MorvaneBackup: until the start-up of the editions exists, the program shows
// one plain window with its name and version.

#include "core/ApplicationSetup.h"
#include "view/PlaceholderWindow.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    qx::core::setUpApplication(application);
    qx::view::PlaceholderWindow window;
    window.show();
    return application.exec();
}
