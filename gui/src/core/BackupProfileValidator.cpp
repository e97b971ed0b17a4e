#include "core/BackupProfileValidator.h"

#include "core/AppActionController.h"
#include "core/Tools.h"
#include "model/BackupProfileModel.h"

#include <QRegularExpression>

namespace qx {
namespace core {

namespace {

QString translated(const char* key)
{
    return AppActionController::translate(QString::fromLatin1(key));
}

// "<text> <count> <characters>", as the length messages read.
QString lengthMessage(const char* key, int count)
{
    return translated(key) + QLatin1Char(' ') + QString::number(count) + QLatin1Char(' ') +
           translated("QT_BACKUP_BCKP_PROFILE_CHARACTERS");
}

// A run of characters none of which is one of the ten refused in a name.
const QRegularExpression& allowedName()
{
    static const QRegularExpression expression(
        QRegularExpression::anchoredPattern(QStringLiteral("[^\\\\/:*?\"<>.|]*")));
    return expression;
}

// The refused characters as the message lists them, each after a blank.
const char* const kRefusedList = " : . ? * / \\ < > | \"";

// The four classes of the strength rule. The fourth is written out rather
// than as \W, so that a combining mark stays a word character whatever the
// regular-expression library's idea of \w is, and a letter outside ASCII
// counts for no class.
const QRegularExpression* strengthClasses()
{
    static const QRegularExpression classes[] = {
        QRegularExpression(QStringLiteral("[a-z]+")),
        QRegularExpression(QStringLiteral("[A-Z]+")),
        QRegularExpression(QStringLiteral("[0-9]+")),
        QRegularExpression(QStringLiteral("[^\\p{L}\\p{N}\\p{M}_]+"),
                           QRegularExpression::UseUnicodePropertiesOption),
    };
    return classes;
}

} // namespace

BackupProfileValidator::BackupProfileValidator(QSharedPointer<model::BackupProfileModel> profile)
    : m_profile(std::move(profile))
{
}

bool BackupProfileValidator::profileNameValidate()
{
    m_error.clear();
    const QString name = m_profile->getProfileName();
    if (name.trimmed().isEmpty()) {
        m_error = translated("QT_BACKUP_BCKP_PROFILE_REQUIRED_FIELD_ERROR");
        return false;
    }
    if (name.size() < kMinimumNameLength) {
        m_error = lengthMessage("QT_BACKUP_BCKP_PROFILE_NAME_LENGTH_ERROR", kMinimumNameLength);
        return false;
    }
    // The longest name a folder can take on the file systems the program
    // writes to.
    if (name.trimmed().toUtf8().size() > kMaximumNameBytes) {
        m_error = translated("QT_BACKUP_BCKP_PROFILE_NAME_TOO_LONG_ERROR");
        return false;
    }
    if (!allowedName().match(name).hasMatch()) {
        m_error = translated("QT_BACKUP_BCKP_PROFILE_NAME_INVALID_CHAR_ERROR") + QString::fromLatin1(kRefusedList);
        return false;
    }
    for (const QChar c : name) {
        const ushort unit = c.unicode();
        if (unit <= 0x1f || (unit >= 0x7f && unit <= 0x9f)) {
            m_error = translated("QT_BACKUP_BCKP_PROFILE_NAME_INVALID_CHAR_ERROR") +
                      QString::fromLatin1(kRefusedList) + QLatin1Char(' ') +
                      translated("QT_BACKUP_BCKP_PROFILE_NAME_CONTROL_CHAR_ERROR");
            return false;
        }
    }
    return true;
}

bool BackupProfileValidator::passwordTypeValidate(const QString& password)
{
    int classes = 0;
    for (int i = 0; i < 4; ++i) {
        if (strengthClasses()[i].match(password).hasMatch())
            ++classes;
    }
    if (classes >= 2)
        return true;
    m_error = translated("QT_BACKUP_BCKP_PROFILE_PASSWORD_STRENGTH_ERROR");
    return false;
}

bool BackupProfileValidator::passwordValidate()
{
    const QString password = m_profile->getProfilePassword1();
    const QString confirmation = m_profile->getProfilePassword2();
    const QString trimmed = password.trimmed();
    if (trimmed.isEmpty()) {
        // Not empty, so the form counts it as a failure, but nothing to read.
        m_error = QStringLiteral(" ");
        return false;
    }
    if (trimmed.size() < kMinimumPasswordLength) {
        m_error = lengthMessage("QT_BACKUP_BCKP_PROFILE_PASSWORD_LENGTH_ERROR", kMinimumPasswordLength);
        return false;
    }
    if (!passwordTypeValidate(password))
        return false;
    if (password == confirmation)
        return true;
    // Not typed yet: no message.
    if (confirmation.isEmpty())
        return false;
    m_error = translated("QT_BACKUP_BCKP_PROFILE_PASSWORD_CONFIRM_ERROR");
    return false;
}

QString BackupProfileValidator::checkUserNameValidity()
{
    return profileNameValidate() ? QString() : m_error;
}

QString BackupProfileValidator::checkPasswordValidity()
{
    return passwordTypeValidate(m_profile->getProfilePassword1()) ? QString() : m_error;
}

QString BackupProfileValidator::checkPasswordConfValidity()
{
    return passwordValidate() ? QString() : m_error;
}

QString BackupProfileValidator::checkEmailValidity()
{
    return tools::validateEmail(m_profile->getOnlineLogin()) ? QString() : translated("QT_SYNC_INVALID_EMAIL_FORMAT");
}

void BackupProfileValidator::createProfileValide()
{
    bool valid = false;
    if (m_passwordsOnly) {
        m_error.clear();
        valid = passwordValidate();
    } else {
        valid = m_profile->isEncrypted() ? profileNameValidate() && passwordValidate() : profileNameValidate();
    }
    emit signal_ProfileWidgetValidation(valid);
}

} // namespace core
} // namespace qx
