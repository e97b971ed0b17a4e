#pragma once
// The online terms dialog: the SlaWidget form in the window frame, OK and
// Cancel. OK is enabled exactly while the form's box is ticked (so only
// with a country chosen) and emits signal_okButtonClicked with the chosen
// code, once, before the dialog ends Accepted. Cancel, the title bar's close
// button and close() end it Rejected and emit nothing; Escape does nothing.
// slot_localize() translates the form and then emits
// signal_languageChanged(); the creator calls it after construction.
//
// The online account controller runs it when the service waits for the
// terms to be accepted; makeForController() is the maker it is given
// (FlowDialogs::setTermsDialogMaker): a new localised dialog whose chosen
// code goes to `countryChosen`.
//
// Threads: the GUI thread only.

#include "view/frame/QxWindow.h"

#include <QSharedPointer>
#include <QString>

#include <functional>

namespace qx {
namespace view {

class SlaWidget;

class SlaDialog : public QxWindow {
    Q_OBJECT

  public:
    explicit SlaDialog(QWidget* parent = nullptr);
    ~SlaDialog() override;

    static QDialog* makeForController(QWidget* parent, std::function<void(const QString&)> countryChosen);

    SlaWidget* form() const { return m_form.data(); }

  signals:
    void signal_languageChanged();
    void signal_okButtonClicked(QString country);

  public slots:
    void slot_localize();
    void slot_slaToggled(bool ticked);

  protected:
    void closeEvent(QCloseEvent* event) override;

  private slots:
    void slot_okButtonClicked();

  private:
    QSharedPointer<SlaWidget> m_form;
};

} // namespace view
} // namespace qx
