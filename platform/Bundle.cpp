// SPDX-License-Identifier: GPL-3.0-or-later
#include "Bundle.h"

#include "PropertyList.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace platform::bundle {

namespace {
// Builds paths inside a bundle directory and reads names from its Info.plist. The path functions
// join text without checking that the result exists, while identifier() and executablePath() read
// the property list anew on each call. The override is one static shared by the whole process;
// setting it to an empty path lifts it.
QString &overridePath()
{
    static QString path;
    return path;
}
} // namespace

QString mainBundlePath()
{
    if (!overridePath().isEmpty())
        return overridePath();
    // <bundle>/Contents/MacOS/<executable>
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../.."));
}

void setMainBundlePathForTesting(const QString &path)
{
    overridePath() = path;
}

QString infoPlistPath(const QString &bundlePath)
{
    return bundlePath + QStringLiteral("/Contents/Info.plist");
}

QString identifier(const QString &bundlePath)
{
    const auto info = plist::readDictionary(infoPlistPath(bundlePath));
    return info ? info->string(QStringLiteral("CFBundleIdentifier")) : QString();
}

QString executablePath(const QString &bundlePath)
{
    const auto info = plist::readDictionary(infoPlistPath(bundlePath));
    QString name = info ? info->string(QStringLiteral("CFBundleExecutable")) : QString();
    if (name.isEmpty()) {
        // For /opt/X.app this gives X, hence /opt/X.app/Contents/MacOS/X. The path must not end in
        // a slash, since fileName() would then be empty.
        name = QFileInfo(bundlePath).fileName();
        if (name.endsWith(QLatin1String(".app")))
            name.chop(4);
    }
    return innerPath(name, bundlePath);
}

QString innerPath(const QString &name, const QString &bundlePath)
{
    return bundlePath + QStringLiteral("/Contents/MacOS/") + name;
}

} // namespace platform::bundle
