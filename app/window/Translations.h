// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The window's translations: each language is a `kalu-tavi_<language>.qm` in the bundle's
// Contents/Resources/translations, compiled from app/resources/translations.

#include <QLocale>
#include <QString>
#include <QStringList>

namespace translations {

// <main bundle>/Contents/Resources/translations.
QString folder();
// Installs, for the locale's languages in order of preference, the first translation found in `folder`
// (and Qt's own for the same language), over the English one that holds the English plural forms. Returns
// the names of the files installed. The translators live as long as the application.
QStringList install(const QLocale &locale, const QString &folder = translations::folder());

} // namespace translations
