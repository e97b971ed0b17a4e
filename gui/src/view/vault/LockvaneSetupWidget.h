#pragma once
// The vault creation page of the vault login window: the language chooser,
// the vault's name, password and hint (PasswordHintWidget, name row shown,
// required labels starred), the password rules, the agreement box with the
// link that shows the licence agreement (EulaDialog in OK mode), the box
// that asks for the companion manager, an error line and the create button.
//
// The page edits the login model's profile (a BackupProfileModel the vault
// login controller prepared). The create button is enabled exactly while the
// form's last verdict is valid and the agreement box is ticked; ticking or
// unticking acts at once with the verdict already known. The password
// reminder ("XW_REMIND_PWD") is shown at most once per page.
//
// A click on create writes every field into the profile and judges it
// again; only input that passes emits signal_createVault(). Input that
// fails (a confirmation changed just before the click, say) sends nothing:
// the button goes off and the form's message stands in the error line.
//
// slot_displayProfileCreationMessage shows the message of a refused
// creation by its code: 65719 "QT_QJ_PROFILE_CREATE_ERROR", 65761
// "QT_BACKUP_BCKP_PROFILE_DISK_FULL", 65737
// "QT_SYNC_ERROR_PROFILE_NOT_CREATED" (or, when the data folder cannot be
// used, its message's statement of the cause and the folder, on up to
// three lines), anything else (no number
// included) "QT_BACKUP_BCKP_PROFILE_CREATE_FAILED"; the fields and the
// button stay.
//
// A language chosen here becomes the interface language and the new vault's
// language. In Arabic the header text is set in an italic 13 pt default
// font and the two small notes in 8 pt.
//
// Threads: the GUI thread only.

#include "core/RequestResult.h"

#include <QSharedPointer>
#include <QString>
#include <QWidget>

#include <memory>

class QLabel;

namespace Ui {
class LockvaneSetupWidget;
}

namespace qx {
namespace model {
class BackupProfileModel;
}

namespace view {

class EulaDialog;
class PasswordHintWidget;
class SelectLanguage;

class LockvaneSetupWidget : public QWidget {
    Q_OBJECT

  public:
    explicit LockvaneSetupWidget(QWidget* parent = nullptr);
    ~LockvaneSetupWidget() override;

    PasswordHintWidget* passwordForm() const { return m_passwordForm; }
    EulaDialog* eulaDialog() const { return m_eula.get(); }

    // The message key of a refused creation's code.
    static QString creationMessageKey(const QString& code);
    // The text shown for a refused creation: for 65737 with a data folder
    // (the install folder, and the edition's folder in it) that cannot be
    // used, the statement of that folder's message (core::DataFolderCheck),
    // `namesFolder` then set; otherwise the code's key translated.
    static QString creationMessage(const QString& code, bool* namesFolder = nullptr);
    // The data folder's message for the cause (core::DataFolderCheck::Cause)
    // without its advice: the statement and the folder on a line of its own,
    // a folder longer than 36 characters shortened in its middle.
    static QString dataFolderStatement(int cause, QString folder);
    // The error line shows `text` on a line as high as `lines` lines (at
    // least two).
    void showErrorText(const QString& text, int lines);

  signals:
    void signal_languageChanged();
    void signal_createVault();

  public slots:
    void slot_displayProfileCreationMessage(qx::core::RequestResult result);

  private slots:
    void slot_localize();
    void slot_setNewlanguage(int language);
    void slot_acceptEulaCheck_clicked();
    void slot_checkError(const QString& message);
    void slot_validateForm(bool valid);
    void slot_installManagerChecked(bool checked);
    void slot_createVault();
    void slot_displayRemindPwdMsg();
    void slot_showEula();

  private:
    // The error line's fixed height, for that many lines (at least two).
    void setErrorLines(int lines);
    void initGraphic();
    void initConnect();

    std::unique_ptr<Ui::LockvaneSetupWidget> m_ui;
    QSharedPointer<model::BackupProfileModel> m_profile;
    PasswordHintWidget* m_passwordForm = nullptr;
    SelectLanguage* m_language = nullptr;
    std::unique_ptr<EulaDialog> m_eula;
    QLabel* m_required = nullptr;
    bool m_lastVerdict = false;
};

} // namespace view
} // namespace qx
