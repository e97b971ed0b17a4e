// The file and folder chooser over a real folder, offscreen: Qt's own
// dialog, several entries of either kind selected by the user, a selected
// folder returned by the accept button instead of being opened; and the
// blinking text's phases.
#include "support/QxTest.h"

#include "view/vault/BlinkingTextWidget.h"
#include "view/vault/CustomFileDialog.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileSystemModel>
#include <QListView>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>

using qx::view::widget::CustomFileDialog;

namespace {

// A folder with two files and two folders.
struct Fixture {
    QTemporaryDir dir;
    Fixture()
    {
        QDir(dir.path()).mkpath("Photos");
        QDir(dir.path()).mkpath("Letters");
        for (const char* name : {"accounts.ods", "notes.txt"}) {
            QFile file(dir.filePath(name));
            file.open(QIODevice::WriteOnly);
            file.write("x");
        }
    }
};

QModelIndex entry(QListView* list, const QString& name)
{
    QAbstractItemModel* model = list->model();
    for (int row = 0; row < model->rowCount(list->rootIndex()); ++row) {
        const QModelIndex index = model->index(row, 0, list->rootIndex());
        if (index.data().toString() == name)
            return index;
    }
    return QModelIndex();
}

// Shows the dialog on the folder, clicks the names (the first plainly, the
// others with Control, as the user adds to a selection), presses the accept
// button, and answers what exec() and selectedFiles() gave.
QPair<int, QStringList> choose(const QString& folder, const QStringList& names)
{
    CustomFileDialog dialog(nullptr, QString(), folder, QString());
    dialog.translateButton("Add", "Cancel");
    QListView* list = dialog.findChild<QListView*>("listView");
    int result = -1;
    QTimer::singleShot(0, &dialog, [&] {
        // The folder's entries arrive from Qt's file system thread.
        QTRY_VERIFY(entry(list, names.last()).isValid());
        for (int i = 0; i < names.size(); ++i) {
            const QRect place = list->visualRect(entry(list, names.at(i)));
            QTest::mouseClick(list->viewport(), Qt::LeftButton, i == 0 ? Qt::NoModifier : Qt::ControlModifier,
                              place.center());
        }
        QPushButton* accept = dialog.findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Open);
        QVERIFY(accept != nullptr && accept->isEnabled());
        QCOMPARE(accept->text(), QString("Add"));
        accept->click();
    });
    QDialog& asDialog = dialog;
    QTimer::singleShot(10000, &dialog, [&asDialog] { asDialog.done(99); });
    result = dialog.exec();
    QStringList chosen = dialog.selectedFiles();
    chosen.sort();
    return {result, chosen};
}

} // namespace

class CustomFileDialogTest : public QObject {
    Q_OBJECT

  private slots:
    void isQtsOwnWithSeveralEntries();
    void returnsASelectedFolder();
    void returnsFilesWithFolders();
    void blinkingTextAlternatesWhileShown();
};

void CustomFileDialogTest::isQtsOwnWithSeveralEntries()
{
    CustomFileDialog dialog(nullptr, "caption", QDir::tempPath(), "*.txt");
    QCOMPARE(dialog.options(), QFileDialog::Options(QFileDialog::DontUseNativeDialog));
    QCOMPARE(dialog.fileMode(), QFileDialog::AnyFile);
    QCOMPARE(dialog.windowTitle(), QString("caption"));
    QCOMPARE(dialog.findChild<QListView*>("listView")->selectionMode(), QAbstractItemView::ExtendedSelection);
    QCOMPARE(dialog.findChild<QTreeView*>()->selectionMode(), QAbstractItemView::MultiSelection);
    dialog.translateButton("Add", "Cancel");
    QCOMPARE(dialog.labelText(QFileDialog::Accept), QString("Add"));
    QCOMPARE(dialog.labelText(QFileDialog::Reject), QString("Cancel"));
}

void CustomFileDialogTest::returnsASelectedFolder()
{
    Fixture fixture;
    const auto chosen = choose(fixture.dir.path(), {"Photos"});
    QCOMPARE(chosen.first, int(QDialog::Accepted));
    QCOMPARE(chosen.second, QStringList{fixture.dir.filePath("Photos")});
}

void CustomFileDialogTest::returnsFilesWithFolders()
{
    Fixture fixture;
    const auto chosen = choose(fixture.dir.path(), {"notes.txt", "Photos", "accounts.ods", "Letters"});
    QCOMPARE(chosen.first, int(QDialog::Accepted));
    QStringList expected;
    for (const char* name : {"Letters", "Photos", "accounts.ods", "notes.txt"})
        expected << fixture.dir.filePath(name);
    QCOMPARE(chosen.second, expected);
}

void CustomFileDialogTest::blinkingTextAlternatesWhileShown()
{
    QWidget parent;
    parent.resize(300, 40);
    qx::view::BlinkingTextWidget blinking("Vault locked", Qt::red, &parent);
    qx::view::BlinkingItem* item = blinking.item();
    QCOMPARE(item->toPlainText(), QString("Vault locked"));
    QCOMPARE(item->textWidth(), 40.0);
    QCOMPARE(item->font().family(), QString("Arial"));
    QVERIFY(item->font().bold());
    QCOMPARE(item->defaultTextColor(), QColor(Qt::red));
    QVERIFY(item->isShownPhase());
    QTRY_VERIFY(!item->isShownPhase());
    QTRY_VERIFY(item->isShownPhase());
    // Hidden, it keeps its phase; shown again, it goes on from there.
    item->hide();
    QTest::qWait(2000);
    QVERIFY(item->isShownPhase());
    item->show();
    QTRY_VERIFY(!item->isShownPhase());
    blinking.setText("Open");
    QCOMPARE(item->toPlainText(), QString("Open"));
}

QX_TEST_CLASS(CustomFileDialogTest)
#include "CustomFileDialogTest.moc"
