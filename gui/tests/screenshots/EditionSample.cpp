/*
 * Builds a single form that shows how one edition looks on ordinary Qt widgets. The edition is
 * made current in the branding singleton first, and its name, style sheet and text colours are
 * then read while the form is filled from top to bottom. The singleton keeps that edition after
 * the return. The layouts make the form the parent of all its parts, so the caller receives one
 * widget without a parent, not yet shown, and deleting it deletes the rest.
 */
#include "EditionSample.h"

#include "branding/BrandingSingleton.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace screenshots {

namespace {

// The colour is set on the label itself, where it takes precedence over the form's style sheet.
// The label has no parent until a layout of the form adopts it.
QLabel* textOf(const qx::branding::IBranding& edition, qx::view::TextType kind, const QString& text)
{
    auto* label = new QLabel(text);
    label->setStyleSheet(edition.getTextColor(kind));
    return label;
}

} // namespace

QWidget* editionSample(const QString& productLine)
{
    qx::branding::BrandingSingleton::init(productLine, "/Applications/Morvane/MorvaneBackup.app");
    const QSharedPointer<qx::branding::IBranding> edition = qx::branding::BrandingSingleton::getBranding();

    auto* form = new QWidget;
    // Object names are what id selectors in a style sheet match, so this one and formTitleLabel
    // below must keep their spelling.
    form->setObjectName("mainFrame");
    form->setAttribute(Qt::WA_StyledBackground);
    form->setWindowTitle(edition->getBrandingName());
    form->setStyleSheet(edition->getStyleSheet());
    auto* layout = new QVBoxLayout(form);

    auto* menuBar = new QMenuBar;
    QMenu* file = menuBar->addMenu("File");
    file->addAction("Open vault");
    menuBar->addMenu("Edit");
    menuBar->addMenu("Help");
    layout->setMenuBar(menuBar);

    // Title messages are written on the window's header: dark in the vault
    // editions, light in the others.
    auto* header = new QFrame;
    // The QFrame rule also reaches the label inside, since QLabel derives from QFrame, so text and
    // header share one background.
    header->setStyleSheet(edition->isLockvane() ? "QFrame { background-color: rgb(60, 72, 88); }"
                                                : "QFrame { background-color: rgb(232, 236, 242); }");
    auto* headerLayout = new QHBoxLayout(header);
    headerLayout->addWidget(
        textOf(*edition, qx::view::TEXT_TITLE_MESSAGE, "Title message: " + edition->getBrandingName()));
    layout->addWidget(header);

    auto* formTitle = new QLabel("Form title");
    formTitle->setObjectName("formTitleLabel");
    layout->addWidget(formTitle);
    layout->addWidget(textOf(*edition, qx::view::TEXT_NORMAL, "Ordinary text: 1,024 files are kept safe."));
    layout->addWidget(textOf(*edition, qx::view::TEXT_LINK, "Link: the edition's web site"));
    layout->addWidget(textOf(*edition, qx::view::TEXT_ALERT, "Alert: the password is too short."));

    auto* middle = new QHBoxLayout;
    // Large enough for both scroll bars: six columns of 150 make 900 pixels, more than the form's
    // 820, and 40 rows do not fit its height of 560.
    auto* table = new QTableWidget(40, 6);
    table->setHorizontalHeaderLabels({"Name", "Size", "Modified", "Kind", "Folder", "Revision"});
    for (int row = 0; row < table->rowCount(); ++row) {
        // Contents depend on the row number alone, so each run gives the same picture: row 2, the
        // one selected below, is "Document 3.txt" with 111 KB and revision 2.
        table->setItem(row, 0, new QTableWidgetItem(QString("Document %1.txt").arg(row + 1)));
        table->setItem(row, 1, new QTableWidgetItem(QString("%1 KB").arg((row + 1) * 37)));
        table->setItem(row, 2, new QTableWidgetItem("2026-12-17 10:00"));
        table->setItem(row, 3, new QTableWidgetItem("Text"));
        table->setItem(row, 4, new QTableWidgetItem("/home/user/Documents/Projects"));
        table->setItem(row, 5, new QTableWidgetItem(QString::number(row % 4)));
    }
    table->horizontalHeader()->setDefaultSectionSize(150);
    table->selectRow(2);
    table->setMinimumSize(520, 260);
    // The stretch of 1 gives the table the spare width, while the menu keeps its own size at the
    // top.
    middle->addWidget(table, 1);

    // An open menu, shown inside the form so that it is photographed with it.
    auto* menu = new QMenu;
    menu->setWindowFlags(Qt::Widget);
    menu->addAction("Restore");
    QAction* selected = menu->addAction("Open in folder");
    menu->addSeparator();
    menu->addAction("Delete");
    // Highlights an entry without a mouse, so the selected look is visible too.
    menu->setActiveAction(selected);
    middle->addWidget(menu, 0, Qt::AlignTop);
    layout->addLayout(middle);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* disabled = new QPushButton("Disabled");
    // The three buttons differ on purpose: disabled, ordinary and default, each of which a style
    // sheet can draw in its own way.
    disabled->setEnabled(false);
    buttons->addWidget(disabled);
    buttons->addWidget(new QPushButton("Cancel"));
    auto* ok = new QPushButton("Backup now");
    ok->setDefault(true);
    buttons->addWidget(ok);
    layout->addLayout(buttons);

    form->resize(820, 560);
    return form;
}

} // namespace screenshots
