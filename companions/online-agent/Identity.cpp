// SPDX-License-Identifier: GPL-3.0-or-later
#include "Identity.h"

#include "contract/DataFiles.h"
#include "platform/FileLock.h"
#include "platform/Files.h"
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

// The dictionary of a small file of the agent's; why says why one that is there was not read.
std::optional<platform::Dictionary> readSmall(const QString &path, QString *why)
{
    return platform::plist::readDictionary(path, platform::plist::maxSmallFileSize, why);
}

// A file that is there but was not read (it holds no property list, or is far too large to be one) is moved
// aside, so a fresh one can take its place. One that cannot be read for lack of access is not ours to
// replace, and a folder or a device is not moved.
bool setAsideUnreadable(const QString &path, const QString &why)
{
    const QFileInfo info(path);
    if (why.isEmpty())
        return true; // missing
    if (info.isSymLink() || !info.isFile() || !info.isReadable())
        return false;
    if (info.size() == 0)
        return QFile::remove(path);
    const QString aside = path + QStringLiteral(".unreadable");
    QFile::remove(aside);
    qWarning().noquote() << "Keeping an unreadable" << info.fileName() << "(" + why + ")"
                         << "as" << QFileInfo(aside).fileName();
    return QFile::rename(path, aside);
}
} // namespace

std::optional<QByteArray> readMachineId(const QString &path)
{
    // 32 hex digits and a line break; anything much larger is not a machine id.
    const auto bytes = platform::files::readBounded(path, 256);
    if (!bytes)
        return std::nullopt;
    const QByteArray text = bytes->trimmed();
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

    QString why;
    if (!readSmall(master, &why))
        setAsideUnreadable(master, why);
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
        if (const auto d = readSmall(master, nullptr))
            ids = {d->string(contract::files::keys::uid), d->string(contract::files::keys::did)};
    }

    if (!readSmall(transactional, &why) && setAsideUnreadable(transactional, why)) {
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
