// SPDX-License-Identifier: GPL-3.0-or-later
// The dialog that adds a site to stay signed in to: its suggestions come from the engine's list of the sites
// the browsers hold cookies of, read from a stand-in engine here.
#include "support/AppFixture.h"

#include "details/CookieSiteReader.h"
#include "details/KeepSiteDialog.h"
#include "widgets/Widgets.h"
#include "logic/CookieSites.h"

#include "contract/Identifiers.h"
#include "platform/Bundle.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Exercises the list of cookie-holding sites from raw JSON to a site picked in the dialog. The
// fixture writes a shell script where the engine's executable belongs; the dialog starts it as a
// real process, and a test pumps events until the reader stops or rows arrive. The script must be
// in place before a dialog is built, because reading begins with construction. Process waits use
// real time, while the reader's time limit moves only when a test advances the virtual clock.
const char kSites[] = R"({"sites": [
  {"site": "github.com", "cookies": 24, "kept": 0, "browsers": ["Firefox", "Chromium"]},
  {"site": "example.com", "cookies": 3, "kept": 3, "browsers": ["Firefox"]},
  {"site": "xn--bcher-kva.de", "cookies": 2, "kept": 0, "browsers": ["Chromium"]}],
 "keptSites": ["example.com"], "skipped": []})";

// Waits for a process of its own (never for a timer: those run on the virtual clock).
bool waitFor(const std::function<bool()> &done)
{
    // This is the real clock, so a script that never finishes ends the wait after 20 seconds
    // instead of hanging the run.
    QElapsedTimer waited;
    waited.start();
    while (!done() && waited.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // Asked once more after the loop, so a condition met in the last event pass still counts and a
    // timeout comes back as false for the caller to assert on.
    return done();
}

class SiteSuggestions : public ::testing::Test
{
protected:
    AppFixture f;
    QString engine() const
    {
        return platform::bundle::executablePath(
            platform::bundle::innerPath(contract::engine.bundle, f.mainBundle()));
    }
    // A stand-in engine: it notes its arguments and runs body.
    void installEngine(const QByteArray &body) const
    {
        // The redirect truncates the note on each run, so it holds the arguments of the latest
        // start only.
        const QString script = f.home.write(engine(), "#!/bin/sh\necho \"$@\" > \"" + f.home.root().toUtf8() +
                                                          "/engine-arguments\"\n" + body);
        // Without the execute bit the process could not start, and each test would see the "could
        // not be started" case.
        QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    // The quoted EOF keeps the shell from expanding anything in the JSON; the text must not
    // contain a line that is just EOF.
    void answer(const QByteArray &json) const { installEngine("cat <<'EOF'\n" + json + "\nEOF\n"); }
    static QStringList shown(const KeepSiteDialog &dialog)
    {
        // Filtering hides rows without removing them, so hidden ones are left out here to give
        // what a user would see.
        QStringList rows;
        for (int i = 0; i < dialog.suggestions()->topLevelItemCount(); ++i) {
            const QTreeWidgetItem *item = dialog.suggestions()->topLevelItem(i);
            if (!item->isHidden())
                rows << item->text(0) + " " + item->text(1);
        }
        return rows;
    }
};

} // namespace

TEST(CookieSites, ReadsTheEnginesListAndNothingElse)
{
    const auto sites = logic::cookiesites::parse(kSites);
    ASSERT_TRUE(sites);
    ASSERT_EQ(sites->size(), 3);
    EXPECT_EQ(sites->at(0).site, "github.com");
    EXPECT_EQ(sites->at(0).cookies, 24);
    EXPECT_EQ(sites->at(0).browsers, (QStringList{"Firefox", "Chromium"}));
    EXPECT_EQ(sites->at(1).kept, 3);
    // No list at all is kept apart from an empty list: wrong type, cut-off JSON and plain text all
    // give no value.
    for (const char *notAList : {"", "[]", "{\"sites\": 3}", "{\"sites\": [", "skipped: x"})
        EXPECT_FALSE(logic::cookiesites::parse(notAList)) << notAList;
    // One bad entry does not spoil the rest: the object without a site and the bare 7 are dropped,
    // while " a.org " is trimmed and its unreadable count becomes 0.
    const auto odd =
        logic::cookiesites::parse(R"({"sites": [{"cookies": 4}, 7, {"site": " a.org ", "cookies": "x"}]})");
    ASSERT_TRUE(odd);
    ASSERT_EQ(odd->size(), 1);
    EXPECT_EQ(odd->at(0).site, "a.org");
    EXPECT_EQ(odd->at(0).cookies, 0);
}

TEST_F(SiteSuggestions, SuggestsTheSitesWithTheMostCookiesThatAreNotKeptAlready)
{
    answer(kSites);
    KeepSiteDialog dialog(engine(), f.scheduler, {"example.com"});
    // Checked before any event is processed, while the process cannot have reported back yet.
    EXPECT_EQ(ui::text(dialog.status()), "Looking for the sites your browsers hold cookies of…");
    ASSERT_TRUE(waitFor([&] { return !dialog.reader()->isReading(); }));
    // The three sites hold 24, 3 and 2 cookies; example.com drops out as already kept, and the
    // punycode name is shown in its readable form.
    EXPECT_EQ(shown(dialog), (QStringList{"github.com 24", "bücher.de 2"}));
    EXPECT_EQ(dialog.suggestions()->topLevelItem(0)->text(2),
              QLocale().createSeparatedList({"Firefox", "Chromium"}));
    EXPECT_TRUE(ui::text(dialog.status()).isEmpty());
    QFile arguments(f.home.root() + "/engine-arguments");
    ASSERT_TRUE(arguments.open(QIODevice::ReadOnly));
    EXPECT_EQ(arguments.readAll(), "--cookie-sites --json\n");

    // QLineEdit::setText does not emit textEdited, so the signal is sent by hand to act as a
    // keystroke.
    dialog.siteField()->setText("bü");
    emit dialog.siteField()->textEdited("bü"); // typing narrows the list
    EXPECT_EQ(shown(dialog), QStringList{"bücher.de 2"});
    // Row 1 is still bücher.de although only one row shows, because the hidden github.com keeps
    // its index.
    dialog.suggestions()->setCurrentItem(dialog.suggestions()->topLevelItem(1));
    // The field takes the ASCII form, not the displayed one, and that is also what site() hands
    // out.
    EXPECT_EQ(dialog.siteField()->text(), "xn--bcher-kva.de");
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.site(), "xn--bcher-kva.de");
}

TEST_F(SiteSuggestions, ATypedSiteTheEngineWouldRefuseKeepsTheDialogOpen)
{
    answer(kSites);
    KeepSiteDialog dialog(engine(), f.scheduler, {});
    // Nothing waits for the engine here: a typed site is judged whether or not the list has
    // arrived.
    dialog.siteField()->setText("*.github.com");
    dialog.accept();
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(dialog.site().isEmpty());
    EXPECT_TRUE(ui::text(dialog.status()).startsWith("\"*.github.com\" cannot be kept: "))
        << ui::text(dialog.status()).toStdString();
    // A refusal leaves the dialog usable, and the next accept stores the host name in lower case.
    dialog.siteField()->setText("Mail.GitHub.com");
    dialog.accept();
    EXPECT_EQ(dialog.site(), "mail.github.com");
}

// Without suggestions the dialog still takes a typed site, and says why there are none; an engine that
// does not answer is stopped after its time.
TEST_F(SiteSuggestions, WithoutTheEnginesListItSaysWhy)
{
    const struct
    {
        const char *engine; // the stand-in's body; null: none installed
        QString why;
    } cases[] = {
        {nullptr, "the cleaning engine could not be started"},
        {"echo 'not a list'\n", "the cleaning engine gave no list"},
        {"echo '{\"sites\": []}'; exit 2\n", "the cleaning engine gave no list"},
        {"exec sleep 60\n", "reading the browsers took longer than 30 seconds"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why.toStdString());
        // Clears the script of the case before, so the null case really finds no executable.
        QFile::remove(engine());
        if (c.engine)
            installEngine(c.engine);
        KeepSiteDialog dialog(engine(), f.scheduler, {});
        // The slow case is recognised by the first word of its message; if that wording changes,
        // the clock is not advanced and the wait below runs out.
        if (c.why.startsWith("reading")) {
            ASSERT_TRUE(waitFor([] { return true; }));
            // Checks both sides of the limit: still reading just before it, stopped once it is
            // reached.
            f.advance(CookieSiteReader::kLongestWait - 1);
            EXPECT_TRUE(dialog.reader()->isReading());
            f.advance(1);
        }
        ASSERT_TRUE(waitFor([&] { return !dialog.reader()->isReading(); }));
        EXPECT_EQ(ui::text(dialog.status()),
                  "No sites to suggest: " + c.why + ". You can still type a site.");
        EXPECT_EQ(dialog.suggestions()->topLevelItemCount(), 0);
    }
}

// Add Site… on the page asks the engine the window runs everywhere else and writes the chosen site.
TEST_F(SiteSuggestions, AddSiteOnThePageKeepsTheSitePicked)
{
    answer(kSites);
    f.writeEmptyStore();
    f.launch();
    f.app->neverCleanSettings(nullptr);
    // An ASSERT inside the lambda leaves only the lambda, so this flag shows that it ran to its
    // end.
    bool picked = false;
    // Queued before the click because the click blocks in the dialog's own event loop, which is
    // where this callback runs.
    QTimer::singleShot(0, [&] {
        auto *dialog = qobject_cast<KeepSiteDialog *>(QApplication::activeModalWidget());
        ASSERT_TRUE(dialog);
        ASSERT_TRUE(waitFor([&] { return dialog->suggestions()->topLevelItemCount() > 0; }));
        dialog->suggestions()->setCurrentItem(dialog->suggestions()->topLevelItem(0));
        // The first button has to be the accepting one, or nothing would be written to the list.
        dialog->findChild<QDialogButtonBox *>()->buttons().first()->click();
        picked = true;
    });
    findNamed<QAbstractButton>(*f.interface, "keepSignedInAddButton")->click();
    EXPECT_TRUE(picked);
    QFile list(f.home.configHome() + "/Kalu Software/keep-list");
    ASSERT_TRUE(list.open(QIODevice::ReadOnly));
    EXPECT_EQ(list.readAll(), "site:github.com\n");
}
