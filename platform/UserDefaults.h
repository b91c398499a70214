// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QHash>
#include <QString>
#include <QVariant>

#include <memory>

class QSettings;

namespace platform {

// The application's defaults domain: $XDG_CONFIG_HOME/Kalu Software/Kalu TAVI.conf, with registered
// in-memory defaults beneath the stored values.
class UserDefaults
{
public:
    UserDefaults();
    ~UserDefaults();
    void registerDefault(const QString &key, const QVariant &value);
    QVariant value(const QString &key) const;
    bool boolValue(const QString &key) const { return value(key).toBool(); }
    bool hasStoredValue(const QString &key) const;
    void setValue(const QString &key, const QVariant &value);
    void remove(const QString &key);
    void sync();
    QString fileName() const;

private:
    std::unique_ptr<QSettings> settings_;
    QHash<QString, QVariant> registered_;
};

} // namespace platform
