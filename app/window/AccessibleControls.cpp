// SPDX-License-Identifier: GPL-3.0-or-later
#include "window/AccessibleControls.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QKeySequence>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

namespace {

// A button without the property yields an empty string and so is no tab.
bool isTab(const QAbstractButton *button)
{
    return button->property("role").toString() == QLatin1String("tabButton");
}

// Looked up at each call, so a menu attached or removed later is taken into account. Null means
// that the button has no menu or is of a kind not handled here.
QMenu *menuOf(const QAbstractButton *button)
{
    if (const auto *tool = qobject_cast<const QToolButton *>(button))
        return tool->menu();
    if (const auto *push = qobject_cast<const QPushButton *>(button))
        return push->menu();
    return nullptr;
}

// "&Settings" reads "Settings"; "&&" stays one "&".
QString withoutMnemonic(const QString &text)
{
    QString out;
    out.reserve(text.size());
    // The character after an "&" is copied without being examined: "Save && &Quit" becomes "Save &
    // Quit". An "&" at the very end has nothing to mark and is kept.
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('&') && i + 1 < text.size())
            ++i;
        out += text[i];
    }
    return out;
}

// Role, state, children and actions are all worked out from the live button through isTab, menuOf
// and openMenu, so the answers agree with one another and nothing has to be updated when the
// button changes.
class ButtonAccessible : public QAccessibleWidget
{
public:
    explicit ButtonAccessible(QAbstractButton *button) : QAccessibleWidget(button, QAccessible::Button) {}

    // Decided as asked: the layout makes a button checkable or a tab after Qt has created this interface.
    QAccessible::Role role() const override
    {
        const QAbstractButton *b = button();
        // The order decides: a checkable tab must not be reported as a check box, and a radio
        // button is checkable too, so both are tested before isCheckable().
        if (isTab(b))
            return QAccessible::PageTab;
        if (menuOf(b))
            return QAccessible::ButtonMenu;
        if (qobject_cast<const QRadioButton *>(b))
            return QAccessible::RadioButton;
        if (b->isCheckable())
            return QAccessible::CheckBox; // a check box, or a switch
        return QAccessible::Button;
    }

    QString text(QAccessible::Text t) const override
    {
        switch (t) {
        case QAccessible::Name:
            // A name given explicitly wins over the text, which may be empty on a button that
            // shows only an icon.
            if (!widget()->accessibleName().isEmpty())
                return widget()->accessibleName();
            return withoutMnemonic(button()->text());
        case QAccessible::Accelerator:
            return QKeySequence::mnemonic(button()->text()).toString(QKeySequence::NativeText);
        default:
            return QAccessibleWidget::text(t);
        }
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        // A tab's selection comes from the "current" property that setCurrentTab writes, not from
        // the checked state, even if the button is checkable.
        if (isTab(button())) {
            s.selectable = true;
            s.selected = button()->property("current").toBool();
        } else if (button()->isCheckable()) {
            s.checkable = true;
            s.checked = button()->isChecked();
        }
        if (QMenu *menu = menuOf(button())) {
            s.hasPopup = true;
            s.expandable = true;
            s.expanded = menu->isVisible();
            s.collapsed = !menu->isVisible();
        }
        s.pressed = button()->isDown();
        if (const auto *push = qobject_cast<const QPushButton *>(button()))
            s.defaultButton = push->isDefault();
        return s;
    }

    // The open menu is this button's child: Qt gives the menu this button as its parent, and lists pop-ups
    // nowhere else.
    int childCount() const override { return openMenu() ? 1 : 0; }
    // Uses the same openMenu() test as childCount and indexOfChild: once the menu is closed, the
    // count is 0 and index 0 gives null.
    QAccessibleInterface *child(int index) const override
    {
        QMenu *menu = openMenu();
        return menu && index == 0 ? QAccessible::queryAccessibleInterface(menu) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        QMenu *menu = openMenu();
        return menu && child && child->object() == menu ? 0 : -1;
    }

    QStringList actionNames() const override
    {
        // A disabled button offers none of the actions added here, and doAction refuses them too.
        // A menu button offers show-menu and press, a checkable one toggle and press, a tab just
        // press.
        QStringList names;
        if (widget()->isEnabled()) {
            if (menuOf(button()))
                names << showMenuAction();
            else if (button()->isCheckable() && !isTab(button()))
                names << toggleAction();
            names << pressAction();
        }
        return names + QAccessibleWidget::actionNames();
    }

    void doAction(const QString &action) override
    {
        if (!widget()->isEnabled())
            return;
        QAbstractButton *b = button();
        // Tested first, so that pressing a menu button opens its menu instead of clicking it. The
        // slot is called by name because QPushButton and QToolButton each have their own showMenu
        // and QAbstractButton has none.
        if (action == showMenuAction() || (action == pressAction() && menuOf(b))) {
            // Later: a menu runs its own event loop, and the tool asking waits for this call to return.
            QMetaObject::invokeMethod(b, "showMenu", Qt::QueuedConnection);
        } else if (action == pressAction() || action == toggleAction()) {
            // A click, as the mouse gives it: the state changes and the action wired to the click runs.
            // Later, for the same reason: the action may open a modal alert.
            QMetaObject::invokeMethod(b, &QAbstractButton::click, Qt::QueuedConnection);
        } else {
            QAccessibleWidget::doAction(action);
        }
    }

private:
    // The cast holds because the constructor accepts only a QAbstractButton.
    QAbstractButton *button() const { return static_cast<QAbstractButton *>(object()); }
    QMenu *openMenu() const
    {
        QMenu *menu = menuOf(button());
        return menu && menu->isVisible() ? menu : nullptr;
    }
};

constexpr char kDialog[] = "accessibleDialog";

// Returning null leaves the object to the other factories and in the end to Qt's own interfaces.
// Qt keeps an interface once it is made, so the dialog property counts only at that moment.
QAccessibleInterface *factory(const QString & /*className*/, QObject *object)
{
    if (auto *button = qobject_cast<QAbstractButton *>(object))
        return new ButtonAccessible(button);
    if (auto *window = qobject_cast<QWidget *>(object);
        window && window->isWindow() && window->property(kDialog).toBool())
        return new QAccessibleWidget(window, QAccessible::Dialog);
    return nullptr;
}

} // namespace

namespace accessibility {

void install()
{
    // The initialiser of a local static runs once, however often install() is called.
    static const bool installed = [] {
        QAccessible::installFactory(factory);
        return true;
    }();
    Q_UNUSED(installed);
}

void markAsDialog(QWidget *window)
{
    window->setProperty(kDialog, true);
}

void setCurrentTab(QAbstractButton *tab, bool current)
{
    // A property never set reads as false, so marking a new tab as not current sends no event.
    if (tab->property("current").toBool() == current)
        return;
    // Set before the event goes out, so that a tool asking for the state in response already gets
    // the new one.
    tab->setProperty("current", current);
    QAccessible::State changed;
    // This names the state that changed, not its new value, so it is true for a deselected tab as
    // well.
    changed.selected = true;
    QAccessibleStateChangeEvent event(tab, changed);
    QAccessible::updateAccessibility(&event);
}

} // namespace accessibility
