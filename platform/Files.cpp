#include "Files.h"

#include "contract/DataFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace platform::files {

QString applicationSupportFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
}

QString makerFolder()
{
    return applicationSupportFolder() + QStringLiteral("/Kalu Software");
}

QString dataDirectory()
{
    return applicationSupportFolder() + QStringLiteral("/Kalu Software/Kalu TAVI");
}

QString resultsStorePath()
{
    return dataFile(contract::files::resultsStore);
}

QString dataFile(const QString &name)
{
    return dataDirectory() + QLatin1Char('/') + name;
}

bool exists(const QString &path)
{
    return QFileInfo::exists(path);
}

bool isDirectory(const QString &path)
{
    return QFileInfo(path).isDir();
}

bool createFolder(const QString &path)
{
    return QDir().mkdir(path);
}

bool createEmptyFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::NewOnly);
}

bool remove(const QString &path)
{
    return QFile::remove(path);
}

} // namespace platform::files
