// SPDX-License-Identifier: GPL-3.0-or-later
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTranslator>

#include <gtest/gtest.h>

#include "support/TempHome.h"

int main(int argc, char **argv)
{
    // Test discovery runs the binary without the tests' environment, and may have no display.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Nothing the run does reads or writes the real home, not even what Qt and fontconfig do at start:
    // the whole run has a home of its own, and each test's TempHome stands in front of it.
    const TempHome runHome;
    const QString runtime = runHome.root() + QStringLiteral("/runtime");
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", runtime.toUtf8());
    QApplication app(argc, argv);
    // The program's English plural forms ("1 item", "3 items"), as the program installs them.
    QTranslator english;
    if (english.load(QLocale(QLocale::English), QStringLiteral("kalu-tavi"), QStringLiteral("_"),
                     QStringLiteral(TAVI_SUITE_DIR "/Kalu TAVI.app/Contents/Resources/translations")))
        QCoreApplication::installTranslator(&english);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
