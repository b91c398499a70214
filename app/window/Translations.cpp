// SPDX-License-Identifier: GPL-3.0-or-later
#include "window/Translations.h"

#include "platform/Bundle.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QTranslator>

namespace translations {

QString folder()
{
    return platform::bundle::mainBundlePath() + QStringLiteral("/Contents/Resources/translations");
}

QStringList install(const QLocale &locale, const QString &folder)
{
    QStringList installed;
    const auto add = [&installed](const QLocale &language, const QString &name, const QString &where) {
        auto *translator = new QTranslator(QCoreApplication::instance());
        if (!translator->load(language, name, QStringLiteral("_"), where) ||
            installed.contains(QFileInfo(translator->filePath()).fileName())) {
            delete translator;
            return false;
        }
        QCoreApplication::installTranslator(translator);
        installed << QFileInfo(translator->filePath()).fileName();
        return true;
    };
    // Searched last: the English texts' own plural forms ("1 item", "3 items").
    add(QLocale(QLocale::English), QStringLiteral("kalu-tavi"), folder);
    if (add(locale, QStringLiteral("kalu-tavi"), folder)) {
        // Qt's own texts (the buttons of message boxes and file dialogs) in the same language.
        add(locale, QStringLiteral("qtbase"), QLibraryInfo::path(QLibraryInfo::TranslationsPath));
        qInfo().noquote() << "Translations:" << installed.join(QStringLiteral(", "));
    }
    return installed;
}

} // namespace translations
