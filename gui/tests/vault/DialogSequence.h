#pragma once
// Answers the modal dialogs a test's code opens one after the other (a
// dialog run twice counts twice): the n-th one shown ends with results[n]
// once its event loop runs, after its visible labels' and check boxes'
// texts were noted. Dialogs beyond the list are rejected, so no exec() a
// test did not plan for can hang it.
//
// Threads: the GUI thread only.

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QEvent>
#include <QLabel>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QTimer>

namespace vaulttest {

class DialogSequence : public QObject {
  public:
    explicit DialogSequence(const QList<int>& results) : m_results(results) { qApp->installEventFilter(this); }
    ~DialogSequence() override { qApp->removeEventFilter(this); }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* dialog = qobject_cast<QDialog*>(watched);
        if (event->type() != QEvent::Show || dialog == nullptr || !dialog->isWindow() ||
            dialog->windowModality() == Qt::NonModal)
            return false;
        const int result = m_shown < m_results.size() ? m_results.at(m_shown) : int(QDialog::Rejected);
        ++m_shown;
        const QPointer<QDialog> target(dialog);
        QTimer::singleShot(0, this, [this, target, result] {
            if (target.isNull())
                return;
            QStringList texts;
            for (const QLabel* label : target->findChildren<QLabel*>())
                if (label->isVisible() && !label->text().isEmpty())
                    texts << label->text();
            for (const QCheckBox* box : target->findChildren<QCheckBox*>())
                if (box->isVisible())
                    texts << "[box] " + box->text();
            seen << texts.join('\n');
            target->done(result);
        });
        return false;
    }

    int shown() const { return m_shown; }
    // What each dialog showed, in order.
    QStringList seen;

  private:
    QList<int> m_results;
    int m_shown = 0;
};

} // namespace vaulttest
