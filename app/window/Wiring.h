// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The controls of the window layout and the actions they call, as names: what the control -> action table
// of the README lists (wired in controller/wiring.cpp).

#include <QList>
#include <QString>
#include <QStringList>

class AppDelegate;
class Interface;
class QObject;

namespace wiring {

struct Wire
{
    QString control;     // objectName, or escapeShortcut()
    QStringList actions; // "allTools:", in the order they are called
};

QList<Wire> table(const Interface &ui);
// The name of the overlay's Escape key, which has no objectName.
QString escapeShortcut();
// Every button and menu item that calls the action.
QList<QObject *> controlsCalling(const Interface &ui, void (AppDelegate::*action)(QObject *));
// The same by the action's name, as the table writes it: "zipApp:".
QList<QObject *> controlsCalling(const Interface &ui, const QString &action);

} // namespace wiring
