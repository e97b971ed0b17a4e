// The text service of the application-services family and the application
// error channel it reports on.
#include "api/ErrorChannel.h"
#include "coreres/CoreRes.h"

#include <qxBackup.h>

#include <gtest/gtest.h>

#include <string>

using qx::api::ErrorChannel;

namespace {

// What a failed translation leaves behind, compared character by character: the line break after
// the XML declaration and the one at the end count too.
const wchar_t* const kTranslateError =
    L"<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\" ?>\n"
    L"<error code=\"1\" criticity=\"FATAL\">[qxAPP_Translate] Error</error>\n";

class ApplicationChannel : public ::testing::Test {
  protected:
    // The channel belongs to the whole process, so an error left pending here would still be there
    // for the next test.
    void TearDown() override { ErrorChannel::application().clear(); }
};

} // namespace

TEST_F(ApplicationChannel, TranslateAnswersTheCatalogueText)
{
    EXPECT_EQ(std::wstring(qxAPP_Translate(L"QT_BACKUP_BCKP_G_KB")), L"KB");
    EXPECT_EQ(std::wstring(qxAPP_Translate(L"QT_BACKUP_BCKP_G_GB")), L"GB");
    EXPECT_FALSE(ErrorChannel::application().isSet());
}

TEST_F(ApplicationChannel, TranslateOfAnUnknownKeyAnswersTheMarker)
{
    EXPECT_EQ(std::wstring(qxAPP_Translate(L"NO_SUCH_KEY_ANYWHERE")), qx::coreres::CoreRes::getUnknownValue());
}

TEST_F(ApplicationChannel, TranslateWorksAndClearsWhileAnErrorIsPending)
{
    // The pending error comes from another function. Translating neither refuses because of it nor
    // keeps it: afterwards the channel's text is empty, not a document without a message.
    ErrorChannel::application().set(L"1", L"ERROR", L"[qxAPP_SetProxySetting] Error");
    EXPECT_EQ(std::wstring(qxAPP_Translate(L"QT_BACKUP_BCKP_G_MB")), L"MB");
    EXPECT_FALSE(ErrorChannel::application().isSet());
    EXPECT_EQ(ErrorChannel::application().text(), L"");
}

TEST_F(ApplicationChannel, ANullKeyLeavesTheProvisionalErrorPending)
{
    // A caller gets the error document itself instead of a null pointer, and the channel holds the
    // same text, so either can be read.
    const wchar_t* answer = qxAPP_Translate(nullptr);
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(std::wstring(answer), kTranslateError);
    EXPECT_EQ(ErrorChannel::application().text(), kTranslateError);
}

TEST_F(ApplicationChannel, AnErrorDocumentEscapesItsMessage)
{
    // Covers four special characters at once. The ampersand is escaped exactly once: "<" becomes
    // "&lt;" and not "&amp;lt;".
    ErrorChannel::application().set(L"0", L"ERROR", L"a <b> & \"c\"");
    EXPECT_EQ(ErrorChannel::application().text(),
              L"<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\" ?>\n"
              L"<error code=\"0\" criticity=\"ERROR\">a &lt;b&gt; &amp; &quot;c&quot;</error>\n");
}
