// SPDX-License-Identifier: GPL-3.0-or-later
#include "Identity.h"

#include "contract/DataFiles.h"
#include "platform/FileLock.h"
#include "platform/PropertyList.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageAuthenticationCode>
#include <QUuid>

#include <cctype>

namespace identity {

namespace {
// Fixed for this application so its device id differs from every other program's view of the machine.
const QByteArray kApplicationId = QByteArray::fromHex("6b1f3c2e9a7d4e58b0c4d2a1f7e39c65");

QString uuidText(QByteArray id)
{
    id[6] = char((id[6] & 0x0F) | 0x40);
    id[8] = char((id[8] & 0x3F) | 0x80);
    return QUuid::fromRfc4122(id).toString(QUuid::WithoutBraces);
}

// A file that exists but holds no property list is moved aside, so a fresh one can take its place.
bool setAsideUnreadable(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return true;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false; // unreadable for lack of access: not ours to replace
    file.close();
    if (info.size() == 0)
        return QFile::remove(path);
    const QString aside = path + QStringLiteral(".unreadable");
    QFile::remove(aside);
    qWarning().noquote() << "Keeping an unreadable" << info.fileName() << "as" << QFileInfo(aside).fileName();
    return QFile::rename(path, aside);
}
} // namespace

std::optional<QByteArray> readMachineId(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray text = file.read(64).trimmed();
    if (text.size() != 32)
        return std::nullopt;
    for (const char c : text) {
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return std::nullopt;
    }
    const QByteArray id = QByteArray::fromHex(text);
    if (id == QByteArray(16, '\0'))
        return std::nullopt;
    return id;
}

QString appSpecificId(const QByteArray &machineId)
{
    const QByteArray mac =
        QMessageAuthenticationCode::hash(kApplicationId, machineId, QCryptographicHash::Sha256);
    return uuidText(mac.left(16));
}

QString randomId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

Identifiers ensureFiles(const QString &dataDirectory, const QString &machineIdPath)
{
    QDir().mkpath(dataDirectory);
    const QString master = dataDirectory + QLatin1Char('/') + contract::files::infoMaster;
    const QString transactional = dataDirectory + QLatin1Char('/') + contract::files::infoTransactional;

    if (!platform::plist::readDictionary(master))
        setAsideUnreadable(master);
    Identifiers ids;
    platform::plist::updateLocked(
        master,
        [&](platform::Dictionary &d) {
            bool changed = false;
            if (d.string(contract::files::keys::uid).isEmpty()) {
                d.set(contract::files::keys::uid, randomId());
                changed = true;
            }
            if (d.string(contract::files::keys::did).isEmpty()) {
                const auto machine = readMachineId(machineIdPath);
                d.set(contract::files::keys::did, machine ? appSpecificId(*machine) : randomId());
                changed = true;
            }
            ids = {d.string(contract::files::keys::uid), d.string(contract::files::keys::did)};
            return changed;
        },
        platform::plist::Missing::Create);
    if (ids.uid.isEmpty() || ids.did.isEmpty()) {
        // Not writable: go on with what the file holds, if anything.
        if (const auto d = platform::plist::readDictionary(master))
            ids = {d->string(contract::files::keys::uid), d->string(contract::files::keys::did)};
    }

    if (!platform::plist::readDictionary(transactional) && setAsideUnreadable(transactional)) {
        platform::plist::updateLocked(
            transactional,
            [](platform::Dictionary &d) {
                d.set(contract::files::keys::soi, QStringLiteral("5"));
                return true;
            },
            platform::plist::Missing::Create);
    }
    return ids;
}

} // namespace identity
