// SPDX-License-Identifier: GPL-3.0-or-later
#include "UserDefaults.h"

#include <QSettings>
#include <QStandardPaths>

namespace platform {

UserDefaults::UserDefaults()
    // An explicit path: QSettings caches its default locations per process, which would ignore a changed
    // XDG_CONFIG_HOME.
    : settings_(std::make_unique<QSettings>(
          QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
              QStringLiteral("/Kalu Software/Kalu TAVI.conf"),
          QSettings::IniFormat))
{
}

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
