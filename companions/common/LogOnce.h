// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QHash>
#include <QString>

// A problem met at every look (an oversized file, an unusable setting) is logged when it starts or changes,
// not at every look.
class LogOnce
{
public:
    // True when text is news for the topic: the caller logs it.
    bool isNew(const QString &topic, const QString &text)
    {
        if (said_.value(topic) == text)
            return false;
        said_[topic] = text;
        return true;
    }
    // The problem is over: it is news again should it come back.
    void clear(const QString &topic) { said_.remove(topic); }

private:
    QHash<QString, QString> said_;
};
