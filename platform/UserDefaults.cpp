// SPDX-License-Identifier: GPL-3.0-or-later
#include "UserDefaults.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace platform {

namespace {

// The window's settings are a few lines; a file far larger is none of its and is not read whole.
constexpr qint64 kMaxSize = 1024 * 1024;

// Why the settings file cannot be used as it is; empty when it can (or there is none).
QString unusable(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        return {};
    if (!info.isFile())
        return QStringLiteral("is not a regular file");
    if (info.size() > kMaxSize)
        return QStringLiteral("is larger than 1 MB");
    QSettings probe(path, QSettings::IniFormat);
    probe.allKeys();
    if (probe.status() != QSettings::NoError)
        return QStringLiteral("cannot be read as settings");
    return {};
}

// A settings file that cannot be used is kept beside it before anything is written, so that what it held
// is not lost when the settings are saved again: "<file>.unreadable" (".1", ".2", ... when taken).
void keepAsideIfUnusable(const QString &path)
{
    const QString why = unusable(path);
    if (why.isEmpty())
        return;
    QString aside = path + QStringLiteral(".unreadable");
    for (int n = 1; QFileInfo::exists(aside) || QFileInfo(aside).isSymLink(); ++n)
        aside = path + QStringLiteral(".unreadable.%1").arg(n);
    if (QFile::rename(path, aside))
        qWarning().noquote() << "Settings file" << path << why << "- kept aside as" << aside;
    else
        qWarning().noquote() << "Settings file" << path << why << "- could not be kept aside";
}

QString settingsPath()
{
    // An explicit path: QSettings caches its default locations per process, which would ignore a changed
    // XDG_CONFIG_HOME.
    const QString path = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                         QStringLiteral("/Kalu Software/Kalu TAVI.conf");
    keepAsideIfUnusable(path);
    return path;
}

} // namespace

UserDefaults::UserDefaults() : settings_(std::make_unique<QSettings>(settingsPath(), QSettings::IniFormat)) {}

UserDefaults::~UserDefaults() = default;

void UserDefaults::registerDefault(const QString &key, const QVariant &value)
{
    registered_.insert(key, value);
}

QVariant UserDefaults::value(const QString &key) const
{
    if (settings_->contains(key))
        return settings_->value(key);
    return registered_.value(key);
}

bool UserDefaults::hasStoredValue(const QString &key) const
{
    return settings_->contains(key);
}

void UserDefaults::setValue(const QString &key, const QVariant &value)
{
    settings_->setValue(key, value);
    settings_->sync();
}

void UserDefaults::remove(const QString &key)
{
    settings_->remove(key);
    settings_->sync();
}

void UserDefaults::sync()
{
    settings_->sync();
}

QString UserDefaults::fileName() const
{
    return settings_->fileName();
}

} // namespace platform
