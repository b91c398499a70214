// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QAbstractButton;
class QWidget;

// What assistive tools (screen readers, voice control, AT-SPI scripts) see of the window's buttons and what
// their actions do. Every action is a click, as the mouse gives it, and it runs after the tool's call has
// returned (an action may open a modal alert). Where Qt's own interfaces fall short:
// - a toggle of a check box, radio button or switch clicks it, so the action wired to its click runs, as it
//   does for the mouse and the keyboard (Qt's toggle only flips the checked state);
// - a menu button opens its menu, and shows the open menu as its child;
// - a button of a row of tabs (the layout's role "tabButton") is a page tab, selected while its page shows;
// - a window marked as a dialog is one, so a screen reader names it as it takes the keyboard.
namespace accessibility {

// Installs the interfaces for the whole application; once is enough.
void install();
// Before the window's interface is first asked for.
void markAsDialog(QWidget *window);
// Marks the tab of the page shown, and tells assistive tools when that changes.
void setCurrentTab(QAbstractButton *tab, bool current);

} // namespace accessibility
