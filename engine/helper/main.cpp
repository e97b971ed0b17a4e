// qxbackup-install-helper: installs a downloaded version of the application
// over the installed one when the user may not write there. Run only
// through pkexec; everything it does is in qx::update::InstallHelper.

#include "update/InstallHelper.h"

int main(int argc, char** argv)
{
    return qx::update::InstallHelper::main(argc, argv);
}
