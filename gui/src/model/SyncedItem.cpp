/*
 * Carries one log line as a plain value and derives a numeric kind from its type text by searching
 * that text for known words.
 */
#include "model/SyncedItem.h"

#include <QLatin1String>

namespace qx {
namespace model {

namespace {

struct KindWord {
    QLatin1String word;
    int code;
};

const KindWord kKindWords[] = {
    {QLatin1String("ITEM_BOOKMARK"), 1024}, {QLatin1String("ITEM_CALENDAR"), 64}, {QLatin1String("ITEM_CONTACT"), 4},
    {QLatin1String("ITEM_FILE"), 512},      {QLatin1String("ITEM_FOLDER"), 8},    {QLatin1String("ITEM_MAIL"), 2},
    {QLatin1String("ITEM_NOTES"), 32},      {QLatin1String("ITEM_POST"), 16384},  {QLatin1String("ITEM_TASK"), 128},
};

} // namespace

SyncedItem::SyncedItem() : name_(QStringLiteral("NoName")), actionType_(0), errorCode_(0), errorType_(0) {}

SyncedItem::SyncedItem(const SyncedItem& other) = default;

SyncedItem& SyncedItem::operator=(const SyncedItem& other) = default;

SyncedItem::~SyncedItem() = default;

int SyncedItem::getType() const
{
    // The table order decides when a text holds two words: one with both ITEM_MAIL and ITEM_FILE
    // gives 512, as ITEM_FILE stands earlier. An empty text matches nothing.
    for (const KindWord& entry : kKindWords)
        if (type_.contains(entry.word))
            return entry.code;
    return 0;
}

} // namespace model
} // namespace qx
