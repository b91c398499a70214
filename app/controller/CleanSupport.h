#pragma once

// Small outlet operations shared by the cleaning and fix-issues controllers. Each tolerates an outlet
// that the layout does not provide.

#include "Widgets.h"

#include <QAbstractButton>
#include <QStackedWidget>
#include <QWidget>

namespace cleaning {

// A result field with nothing to clean: exactly "0" or "skipped".
inline bool hasNothingToDo(const QWidget *resultField)
{
    const QString t = ui::text(resultField);
    return t == QLatin1String("0") || t == QLatin1String("skipped");
}

inline bool isOn(const QAbstractButton *button)
{
    return button && button->isChecked();
}

inline void setOn(QAbstractButton *button, bool on)
{
    if (button)
        button->setChecked(on);
}

inline void setEnabled(QWidget *w, bool enabled)
{
    if (w)
        w->setEnabled(enabled);
}

inline void setHidden(QWidget *w, bool hidden)
{
    if (w)
        w->setHidden(hidden);
}

inline void selectPage(QStackedWidget *tabs, int index)
{
    if (tabs)
        tabs->setCurrentIndex(index);
}

} // namespace cleaning
