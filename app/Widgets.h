// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Small helpers through which operations set and read what the outlets show, so that texts, colours,
// images and visibility are handled one way everywhere (and tests read back exactly what was set).

#include <QColor>
#include <QString>

class QWidget;
class QLabel;
class QAbstractButton;
class QStackedWidget;

namespace ui {

// The colours of the result display.
QColor issueRed();        // (0.72156862, 0.0156862, 0.0156862)
QColor issueRedPrecise(); // (0.721568627, 0.015686274, 0.015686274)
QColor cleanGreen();      // (0, 0.5176, 0)
QColor skippedBlue();     // (0.07843, 0.4274, 0.6784)

// Text of a label or button (other widgets: empty).
QString text(const QWidget *w);
void setText(QWidget *w, const QString &text);
// Text colour; read back exactly as set (invalid when never set). It is shown as the colour scheme shows
// it (theme::shown); showTextColor shows it again after the scheme changed.
QColor textColor(const QWidget *w);
void setTextColor(QWidget *w, const QColor &color);
void showTextColor(QWidget *w);

// Named images from the resources, found under exactly the names the code uses ("check53.png",
// "Junk Files_60x60", "Animation.gif" ...). An animated image plays until setAnimates(false).
QString resourcePathOfImage(const QString &name); // empty when unknown
bool imageExists(const QString &name);
void setImage(QLabel *view, const QString &name);
// Shows the view's image again, in the colour scheme shown now.
void showImage(QLabel *view);
// Whether an image drawn on white has a variant for the dark scheme (in :/images/dark).
bool hasDarkVariant(const QString &name);
QString imageName(const QLabel *view);
void setAnimates(QLabel *view, bool animates);
// A button that shows a named image (the automatic-maintenance switch).
void setImage(QAbstractButton *button, const QString &name);
QString imageName(const QAbstractButton *button);

// The fill of a box (tab headers); read back exactly as set.
void setFillColor(QWidget *box, const QColor &color);
QColor fillColor(const QWidget *box);
bool animates(const QLabel *view);

// State changes. The outlets are never null: they are bound from the uic forms.
void setEnabled(QWidget *w, bool enabled);
void setHidden(QWidget *w, bool hidden);
bool isChecked(const QAbstractButton *button);
void setChecked(QAbstractButton *button, bool on);
// A tab view's page, by its name (Pages.h).
void selectPage(QStackedWidget *tabs, int index);
template <typename Page> void selectPage(QStackedWidget *tabs, Page page)
{
    selectPage(tabs, int(page));
}

// Integer value of a text: its leading decimal integer (optional sign), 0 when there is none.
long long integerValue(const QString &text);

} // namespace ui
