#include "translator/MessageCatalogue.h"

namespace qx {
namespace translator {

namespace {

struct Row {
    const wchar_t* key;
    const wchar_t* text;
};

// The device layout entries; they read the same in every language.
const Row kRows[] = {
    {L"APP_BACKUP_PATH", L"FILES"},
    {L"APP_SNAPSHOT_PATH", L"FILES"},
    {L"APP_REVISIONS_PATH", L".FILES"},
    {L"APP_MYBACKUP_PATH", L"My Backup"},
    {L"APP_OPTIONS_PATH", L"qxOptions.xml"},
    {L"APP_SQL_CATALOG_PATH", L"database.db"},
    {L"APP_DEFAULT_PROFILE_NAME", L"Default"},
};

} // namespace

std::size_t MessageCatalogue::size()
{
    return sizeof(kRows) / sizeof(kRows[0]);
}

const wchar_t* MessageCatalogue::key(std::size_t row)
{
    return kRows[row].key;
}

const wchar_t* MessageCatalogue::text(const std::wstring& /*language*/, std::size_t row)
{
    return kRows[row].text;
}

} // namespace translator
} // namespace qx
