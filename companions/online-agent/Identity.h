// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// The account and device identifiers of "infoMaster.plist" and the start of "infoTransactional.plist".
namespace identity {

struct Identifiers
{
    QString uid; // the account's identifier on this machine: random, kept for good
    QString did; // the device identifier: stable, and it does not reveal the machine id
};

// The 16 bytes of a machine id file (32 hex digits, as /etc/machine-id holds); none when it has none.
std::optional<QByteArray> readMachineId(const QString &path);
// The application-specific id of a machine: HMAC-SHA256 keyed by the machine id over a fixed application
// id, its first 16 bytes marked as a version 4 UUID, in the 8-4-4-4-12 text form.
QString appSpecificId(const QByteArray &machineId);
QString randomId();

// Creates "infoMaster.plist" (UID, DID) and "infoTransactional.plist" (SOI "5") in the data directory when
// they are missing and adds identifiers missing from a readable master file. A readable file is never
// replaced; one that holds no property list, or is larger than such a file can be (64 KB), is set aside as
// "<name>.unreadable" first. Returns the identifiers in force.
Identifiers ensureFiles(const QString &dataDirectory, const QString &machineIdPath);

} // namespace identity
