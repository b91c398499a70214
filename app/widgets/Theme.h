// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The window's two colour schemes: the style sheet, the palette and the colours the program draws or sets
// itself, each in a light and a dark variant, so that every text sits on a ground of its own scheme.

#include <QColor>
#include <QObject>
#include <QPalette>
#include <QString>

namespace theme {

enum class Scheme { Light, Dark };

// Dark when the palette's window is darker than its text, as a dark desktop theme's palette is.
Scheme schemeOfPalette(const QPalette &palette);

// The scheme the windows are shown in; Interface::setScheme changes it.
Scheme current();
void setCurrent(Scheme scheme);
// Tells when the scheme shown changes.
class Notifier : public QObject
{
    Q_OBJECT
signals:
    void changed(theme::Scheme scheme);
};
Notifier &notifier();

// A colour of the scheme by its name in the style sheet ("surface", "text", "faint", ...); invalid when
// there is none of that name.
QColor colour(const QString &name, Scheme scheme = current());
// The window's style sheet (the resource tavi.qss) with the scheme's colours.
QString styleSheet(Scheme scheme);
// A palette that agrees with the style sheet, for whatever draws from the palette.
QPalette palette(Scheme scheme);

// How a text colour the program sets (issue red, clean green, ...) is shown: as set in the light scheme;
// in the dark one a lighter colour of the same hue that reads on the dark cards.
QColor shown(const QColor &set, Scheme scheme = current());
// The text colour that reads on a fill the program sets: white, or near-black where white would not.
QColor textOn(const QColor &fill);

// WCAG 2 relative luminance and contrast ratio.
double luminance(const QColor &colour);
double contrast(const QColor &a, const QColor &b);

} // namespace theme
