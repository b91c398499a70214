// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Small helpers through which operations set and read what the outlets show, so that texts, colours,
// images and visibility are handled one way everywhere (and tests read back exactly what was set).

#include <QColor>
#include <QString>

class QWidget;
class QDateTimeEdit;
class QLabel;
class QAbstractButton;
class QStackedWidget;

namespace ui {

// The colours of the result display.
QColor issueRed();        // (0.72156862, 0.0156862, 0.0156862)
QColor issueRedPrecise(); // (0.721568627, 0.015686274, 0.015686274)
QColor cleanGreen();      // (0, 0.5176, 0)
QColor skippedBlue();     // (0.07843, 0.4274, 0.6784)

// Text of a label or button (other widgets: empty) as the program set it: the English source of a program
// text, a count as the results store holds it ("3242"). Decisions compare this, never what is shown, so a
// translated window decides as the English one.
QString text(const QWidget *w);
// Data, shown as it is (a file's contents, a path), except that a count is shown in the locale's format
// ("3,242") and a size text ("12.50 MB") with the locale's decimal separator.
void setText(QWidget *w, const QString &text);
// A text of the program, marked for the translation template with QT_TR_NOOP (or QT_TRANSLATE_NOOP in the
// "AppDelegate" context), shown translated.
void setText(QWidget *w, const char *source);
// A text composed of program texts: the program keeps `source`, the user reads `shown`.
void setText(QWidget *w, const QString &source, const QString &shown);
// How a count or a size text of the results store is shown (other texts: as they are).
QString shown(const QString &data);
// A number of items in the locale's format.
QString count(qlonglong number);
// Labels that form a column (the home rows' figures, their units): each as wide as the widest of their
// texts and never narrower than `least`, so that they line up in any language and none is cut.
void fitColumn(const QList<QLabel *> &labels, int least);
// A date field wide enough for the longest date of its format in its locale ("Wed 30 Sep 2026").
void fitDateField(QDateTimeEdit *field);
// Text colour; read back exactly as set (invalid when never set). It is shown as the colour scheme shows
// it (theme::shown); showTextColor shows it again after the scheme changed.
QColor textColor(const QWidget *w);
void setTextColor(QWidget *w, const QColor &color);
void showTextColor(QWidget *w);

// Named images from the resources, found under exactly the names the code uses ("check53.png",
// "Junk Files_60x60", "Animation.gif" ...); a name without a suffix is a PNG image. An animated image
// plays until setAnimates(false). A still image is decoded when its view is first shown.
QString resourcePathOfImage(const QString &name); // empty when unknown
bool imageExists(const QString &name);
void setImage(QLabel *view, const QString &name);
// The images a form's labels name (their "taviImage" property), each decoded as the form gives it (the
// whole file, scaled by the label) when its label is first shown. Called once after setupUi.
void setFormImages(QWidget *root);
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
