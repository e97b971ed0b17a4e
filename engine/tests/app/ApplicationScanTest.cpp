// The application's scan of folders for profiles: queued on the main worker
// over the desktop store, refused for another store.
#include "app/AppFixture.h"
#include "app/ProfileDao.h"
#include "options/EmptyTargetfactory.h"
#include "options/FilterFactory.h"
#include "options/HostPropertiesFactory.h"

namespace {
// Checks that a folder scan is answered by events from the main worker, and that it is accepted
// only when the application was started over the desktop store.
class ApplicationScan : public AppFixture {};
} // namespace

TEST_F(ApplicationScan, AScanOfTheDesktopStoreEndsWithItsProfiles)
{
    {
        // The tag stands only around start(). The scans below run after the block has ended and
        // must still be accepted, so the store is settled at start.
        qx::test::ScopedMetaTag alias(L"APPALIAS", L"DESKTOP");
        EXPECT_EQ("engine_starting engine_started", start());
    }
    const std::string drive = m_dir / "drive";
    qx::app::ProfileDao(W(drive + "/My Backup"), std::make_shared<qx::options::EmptyTargetfactory>(),
                        std::make_shared<qx::options::FilterFactory>(),
                        std::make_shared<qx::options::HostPropertiesFactory>(L"disk-2"), "MORVANEONLINE")
        .create(L"Found", nullptr);
    app().scanDevices({W(drive)}, true);
    EXPECT_EQ("scan_device_end", waitFor("scan_device_end"));
    const std::string& end = m_last["scan_device_end"];
    EXPECT_NE(std::string::npos, end.find("<name available=\"true\" destination=\"" + drive +
                                          "/My Backup\" isDefault=\"true\">Found</name>"))
        << end;

    // A folder that does not exist is reported, yet the scan still finishes with its end event.
    app().scanDevices({W(m_dir / "nothing")}, true);
    EXPECT_EQ("import_path_incorrect scan_device_end", waitFor("scan_device_end"));
}

TEST_F(ApplicationScan, AScanIsRefusedWithoutTheDesktopStore)
{
    EXPECT_EQ("engine_starting engine_started", start());
    // The refusal reaches the caller as an exception, and no event is left behind.
    EXPECT_THROW(app().scanDevices({W(m_dir.path())}, false), std::logic_error);
    drainMain();
    EXPECT_EQ("", pending());
}
