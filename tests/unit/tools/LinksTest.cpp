// SPDX-License-Identifier: GPL-3.0-or-later
// The links of the window: which are shown is decided by the addresses in the link files, and Help opens
// the suite's own page.
#include "logic/Links.h"
#include "window/Interface.h"
#include "support/AppFixture.h"

#include <QAbstractButton>
#include <QAction>
#include <QFile>
#include <QMainWindow>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Checks which link controls the window offers and what they open. A test writes the link files
// into the fixture's main bundle, launches, and then asks by object name whether each control is
// shown; the files have to be in place before launch. An address that merely holds a place hides
// its controls. Help is the exception, since it opens a page of the suite and needs an address
// only when that page is gone.
bool shown(const Interface &ui, const char *name)
{
    QObject *c = findNamed<QObject>(ui, name);
    if (auto *item = qobject_cast<QAction *>(c))
        return item->isVisible();
    // isHidden tells whether the button itself was hidden. isVisible would be false for every
    // button as long as the window is not shown, and most tests here never show it.
    if (auto *button = qobject_cast<QWidget *>(c))
        return !button->isHidden();
    ADD_FAILURE() << "no control " << name;
    return false;
}

void writeLinks(const AppFixture &f, const QList<QPair<QString, QString>> &links)
{
    platform::Dictionary d;
    for (const auto &[key, value] : links)
        d.set(key, value);
    // A failed assertion leaves only this helper: the calling test is marked as failed but runs
    // on.
    ASSERT_TRUE(platform::plist::writeAtomically(f.mainBundle() + "/Contents/MacOS/URL.dat", d));
}

} // namespace

TEST(Links, RealAddressesAreTheOnesThatLeadSomewhere)
{
    // Only http and https with a host can pass. Reserved example and test names fail, subdomains
    // included, and neither upper case nor a trailing dot gets round that. Whole labels are
    // compared, so notexample.com passes. plus.google.com is refused although google.com itself is
    // accepted.
    const struct
    {
        const char *address;
        bool real;
    } cases[] = {
        {"https://www.kalusoftware.de/tavi/faq", true},
        {"http://support.kalu.software/", true},
        {"https://www.example.com/kalu-tavi/faq", false},
        {"https://example.org", false},
        {"https://cloud.example.net/login.aspx", false},
        {"https://account.example", false},
        {"https://shop.test/x", false},
        {"https://WWW.EXAMPLE.COM./faq", false},
        {"https://notexample.com/faq", true},
        {"https://plus.google.com/+KaluSoftware", false},
        {"https://google.com/", true},
        {"http://localhost:8080/help", false},
        {"ftp://files.kalusoftware.de/", false},
        {"file:///usr/share/doc/index.html", false},
        {"www.kalusoftware.de", false},
        {"", false},
        {"https://", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(logic::isRealAddress(QString::fromLatin1(c.address)), c.real) << c.address;
}

TEST(Links, OnlyLinksWithARealAddressAreShown)
{
    AppFixture f;
    writeLinks(f, {{"FAQ", "https://www.kalusoftware.de/tavi/faq"},
                   {"Support", "https://www.example.com/kalu-tavi/support"},
                   {"Facebook", "https://www.example.com/kalu-software/facebook"},
                   {"G+", "https://plus.google.com/+KaluSoftware"},
                   {"Twitter", "https://twitter.com/kalusoftware"},
                   {"CloudControl", "https://cloud.example.com"}});
    // The account buttons of the online pop-ups take their address from this separate file of
    // plain text, while the account button under all tools follows CloudControl in URL.dat. One
    // can therefore be shown while the other is hidden.
    f.home.write(f.mainBundle() + "/Contents/MacOS/CloudLoginURL.dat",
                 "https://account.kalusoftware.de/login");
    f.launch();
    const Interface &ui = *f.interface;
    // The button and the menu action of a link must agree, so both are listed. Help has no entry
    // in the file written above and is still shown, because the fixture has the suite's page.
    const struct
    {
        const char *control;
        bool shown;
    } cases[] = {
        {"allToolsFAQButton", true},
        {"actionFAQ", true},
        {"allToolsSupportButton", false},
        {"actionSupport", false},
        {"allToolsFacebookButton", false},
        {"actionFacebook", false},
        {"popUpOnlineCompletedLikeButton", false},
        {"popUpAutoScheduleCompletedLikeButton", false},
        {"allToolsGooglePlusButton", false},
        {"actionGooglePlus", false},
        {"allToolsTwitterButton", true},
        {"actionTwitter", true},
        {"allToolsAccountButton", false},
        {"actionAccount", false},
        {"popUpOnlineStartedAccountButton", true},
        {"popUpOnlineCompletedAccountButton", true},
        {"allToolsHelpButton", true},
        {"navHelpButton", true},
        {"actionHelp", true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(shown(ui, c.control), c.shown) << c.control;
}

TEST(Links, TheLinkFilesTheSuiteShipsShowNoPlaceholder)
{
    AppFixture f;
    // QFile::copy does not overwrite, so this also requires that the fixture has not put files of
    // these names there.
    for (const char *file : {"URL.dat", "CloudLoginURL.dat"})
        ASSERT_TRUE(QFile::copy(QStringLiteral(TAVI_SUITE_DIR "/Kalu TAVI.app/Contents/MacOS/") + file,
                                f.mainBundle() + "/Contents/MacOS/" + file));
    f.launch();
    for (const char *name :
         {"allToolsFAQButton", "actionFAQ", "allToolsSupportButton", "actionSupport",
          "allToolsFacebookButton", "actionFacebook", "allToolsGooglePlusButton", "actionGooglePlus",
          "allToolsTwitterButton", "actionTwitter", "allToolsAccountButton", "actionAccount",
          "popUpOnlineCompletedLikeButton", "popUpOnlineStartedAccountButton"}) {
        QObject *c = findNamed<QObject>(*f.interface, name);
        ASSERT_NE(c, nullptr) << name;
        EXPECT_FALSE(shown(*f.interface, name)) << name;
    }
    EXPECT_TRUE(shown(*f.interface, "allToolsHelpButton"));
}

TEST(Links, HelpOpensTheSuitesOwnPageFromEveryControl)
{
    AppFixture f;
    // The address is a placeholder on purpose: were it consulted before the local page, the
    // expectations below would fail.
    writeLinks(f, {{"Help", "https://www.example.com/kalu-tavi/help"}});
    f.launch();
    const QUrl page = QUrl::fromLocalFile(f.helpPage());
    QMainWindow *window = f.interface->mainWindow();
    window->show();
    // The F1 press is sent to the window and works as a shortcut, so the window has to be on
    // screen first.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));

    findNamed<QAbstractButton>(*f.interface, "navHelpButton")->click();
    findNamed<QAbstractButton>(*f.interface, "allToolsHelpButton")->click();
    findNamed<QAction>(*f.interface, "actionHelp")->trigger();
    QTest::keyClick(window, Qt::Key_F1);
    // One opening for each of the two buttons, the menu action and the key; a control wired twice
    // would show up as a fifth.
    ASSERT_EQ(f.workspace.opened.size(), 4);
    for (const QUrl &url : f.workspace.opened)
        EXPECT_EQ(url, page);
}

TEST(Links, WithoutItsPageHelpFallsBackToARealAddressOrIsHidden)
{
    const struct
    {
        const char *address;
        bool shown;
    } cases[] = {{"https://www.kalusoftware.de/tavi/help", true},
                 {"https://www.example.com/kalu-tavi/help", false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.address);
        // A fresh fixture for each address, since the links and the missing page have to be set up
        // before launch.
        AppFixture f;
        QFile::remove(f.helpPage());
        writeLinks(f, {{"Help", c.address}});
        f.launch();
        EXPECT_EQ(shown(*f.interface, "navHelpButton"), c.shown);
        EXPECT_EQ(shown(*f.interface, "actionHelp"), c.shown);
        // Called directly because a hidden button cannot show what the action does: with a
        // placeholder address it must open nothing.
        f.app->Help(nullptr);
        const QList<QUrl> expected = c.shown ? QList<QUrl>{QUrl(c.address)} : QList<QUrl>{};
        EXPECT_EQ(f.workspace.opened, expected);
    }
}
