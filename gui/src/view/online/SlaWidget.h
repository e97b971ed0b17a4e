#pragma once
// The form of the online terms dialog: a title, an explanation, the online
// logo, a country list (an empty entry first, then the online account
// controller's terms countries, code as item data) and a box, with a link
// to the terms page, by which the user accepts the terms.
//
// The box cannot be ticked until a country is chosen; choosing the empty
// entry unticks and disables it. signal_slaToggled follows the box. The link
// opens the edition's "slavalidation" redirect page with the query item
// "country" (the chosen code, "000" without one); the form stays as it is.
//
// Threads: the GUI thread only.

#include <QString>
#include <QWidget>

#include <memory>

namespace Ui {
class SlaWidget;
}

namespace qx {
namespace view {

class SlaWidget : public QWidget {
    Q_OBJECT

  public:
    explicit SlaWidget(QWidget* parent = nullptr);
    ~SlaWidget() override;

    // The current entry's code; empty for the entry without a country.
    QString getSelectedCountry() const;

  signals:
    void signal_slaToggled(bool ticked);

  public slots:
    void slot_localize();
    void slot_linkClicked(const QString& unused);
    void slot_countryChanged(int index);

  private:
    std::unique_ptr<Ui::SlaWidget> m_ui;
};

} // namespace view
} // namespace qx
