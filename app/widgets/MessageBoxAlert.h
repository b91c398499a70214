// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/Alert.h"

// The program's modal alert: a message box, during which timers and notifications wait.
class MessageBoxAlert : public platform::Alert
{
public:
    int runModal(const QString &title, const QString &message, const QStringList &buttons) override;
};
