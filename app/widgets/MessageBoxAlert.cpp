// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/MessageBoxAlert.h"

#include "widgets/Theme.h"
#include "platform/ModalGate.h"

#include <QApplication>
#include <QCoreApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

int MessageBoxAlert::runModal(const QString &title, const QString &message, const QStringList &buttons)
{
    QMessageBox box;
    box.setPalette(theme::palette(theme::current())); // in the scheme of the windows it speaks for
    box.setIcon(QMessageBox::Information);
    // A blank title (the "Settings Saved" alert has one) leaves no box without a name: the window is the
    // program's, and the message is what it says.
    if (title.trimmed().isEmpty()) {
        box.setWindowTitle(QCoreApplication::applicationName());
        box.setText(message);
    } else {
        box.setWindowTitle(title);
        box.setText(title);
        box.setInformativeText(message);
    }
    QList<QAbstractButton *> added;
    for (const QString &text : buttons)
        added << box.addButton(text, added.isEmpty() ? QMessageBox::AcceptRole : QMessageBox::RejectRole);
    if (!added.isEmpty())
        box.setDefaultButton(qobject_cast<QPushButton *>(added.first()));
    const QPointer<QWidget> interrupted = QApplication::activeWindow();
    platform::modal::enter();
    box.exec();
    platform::modal::leave();
    // The keyboard goes back to the window the alert interrupted, as a desktop gives a dialog's back.
    if (const QWidget *active = QApplication::activeWindow();
        interrupted && interrupted->isVisible() && (!active || active == &box))
        interrupted->activateWindow();
    const int index = int(added.indexOf(box.clickedButton()));
    return index < 0 ? 0 : index;
}
