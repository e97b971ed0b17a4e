#pragma once
// One line of the item log (SyncLogModel): what the engine did with one item
// of a backup or a restore. A plain value, copied freely; the log holds each
// line through a QSharedPointer.
//
// The action is a code of the progress parsers (BackupStartEventParser:
// 256 to 265 and 272 for the backup statuses, 1 for a restored item, 0 when
// the event had no status); the error code is 0 when the item succeeded; the
// error type is its class: 769 full disk, 770 not copied or not backed up,
// 776 digest error. The type is the engine's item kind text ("ITEM_FILE").
// The two translated texts are free slots, stored and copied only.
//
// Threads: none of its own; a value.

#include <QString>

namespace qx {
namespace model {

class SyncedItem {
  public:
    SyncedItem();
    SyncedItem(const SyncedItem& other);
    SyncedItem& operator=(const SyncedItem& other);
    virtual ~SyncedItem();

    void setName(const QString& name) { name_ = name; }
    const QString& getDiplayName() const { return name_; }
    void setActionType(int action) { actionType_ = action; }
    int getActionType() const { return actionType_; }
    void setErrorCode(int code) { errorCode_ = code; }
    int getErrorCode() const { return errorCode_; }
    void setErrorType(int type) { errorType_ = type; }
    int getErrorType() const { return errorType_; }
    void setType(const QString& type) { type_ = type; }
    void setTranslatedActionType(const QString& text) { translatedActionType_ = text; }
    void setTranslatedType(const QString& text) { translatedType_ = text; }
    const QString& getTranslatedType() const { return translatedType_; }

    // The item kind code of the type text: the first of the words
    // "ITEM_BOOKMARK" 1024, "ITEM_CALENDAR" 64, "ITEM_CONTACT" 4, "ITEM_FILE"
    // 512, "ITEM_FOLDER" 8, "ITEM_MAIL" 2, "ITEM_NOTES" 32, "ITEM_POST" 16384,
    // "ITEM_TASK" 128 (in this order) found anywhere in it, letter case
    // counting; 0 when none is.
    int getType() const;
    // Always 0.
    int getTranslatableErrorCode() const { return 0; }

  private:
    QString name_;
    int actionType_;
    int errorCode_;
    int errorType_;
    QString type_;
    QString translatedActionType_;
    QString translatedType_;
};

} // namespace model
} // namespace qx
