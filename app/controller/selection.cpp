// The one-click selection: its boxes, their stored copy, the status labels and the two predicates.
#include "AppDelegate.h"

#include "Widgets.h"
#include "logic/ScanLogic.h"

#include <QAbstractButton>
#include <QFrame>
#include <QIcon>
#include <QLabel>
#include <QStackedWidget>

namespace {

bool ticked(const QAbstractButton *box)
{
    return box && box->isChecked();
}

void setTicked(QAbstractButton *box, bool on)
{
    if (box)
        box->setChecked(on);
}

QString yesNo(bool on)
{
    return on ? QStringLiteral("YES") : QStringLiteral("NO");
}

void setHidden(QWidget *w, bool hidden)
{
    if (w)
        w->setHidden(hidden);
}

// A switch shows a named picture; the name stays readable for whoever looks at the switch later.
void setButtonImage(QAbstractButton *button, const QString &name)
{
    if (!button)
        return;
    const QString file = ui::resourcePathOfImage(name);
    button->setIcon(file.isEmpty() ? QIcon() : QIcon(file));
    button->setProperty("imageName", name);
}

void fill(QFrame *box, const QColor &color)
{
    if (!box)
        return;
    QPalette p = box->palette();
    p.setColor(QPalette::Window, color);
    box->setPalette(p);
    box->setAutoFillBackground(true);
}

} // namespace

namespace {
logic::SelectionView selectionView(const AppDelegate &d)
{
    logic::SelectionView v;
    const QLabel *results[] = {d.JunkFilestf,      d.InternetIssuestf,       d.SystemHistoryFilestf,
                               d.TrashFilestf,     d.ApplicationJunkFilestf, d.BinaryCutterFilestf,
                               d.ExtensionIssuestf};
    const QAbstractButton *boxes[] = {d.setJunkCB,    d.setInternetCB, d.setSysHistoryCB, d.setTrashCB,
                                      d.setAppJunkCB, d.setBinaryCB,   d.setExtensionCB};
    for (int i = 0; i < logic::CategoryCount; ++i) {
        v.results[i] = ui::text(results[i]);
        v.ticked[i] = ticked(boxes[i]);
    }
    v.recApps = ui::text(d.recappscounttf);
    v.recDocs = ui::text(d.recdocscounttf);
    return v;
}
} // namespace

void AppDelegate::addOneClickSettings()
{
    QList<QPair<QString, QString>> keys{
        {QStringLiteral("OnOff"), yesNo(ticked(onOfButton))},
        {QStringLiteral("RunAtStartUp"), yesNo(ticked(buttonToggleLoginItem))}};

    struct Cleanable
    {
        QAbstractButton *box;
        const char *key;
        QLabel *status;
        qint64 count;
    };
    const auto stockCount = [this](const char *key) {
        return qint64(
            ui::integerValue(savedStock ? savedStock->string(QString::fromLatin1(key)) : QString()));
    };
    const auto fieldCount = [](QLabel *field) { return qint64(ui::integerValue(ui::text(field))); };
    const Cleanable cleanables[] = {
        {setJunkCB, "junkFilesCheck", junkfilescountDoTAVItf, stockCount("Junk Files Count")},
        {setInternetCB, "InternetIssuesCheck", internetissuescountDoTAVItf, fieldCount(InternetIssuestf)},
        {setSysHistoryCB, "SystemHistoryCheck", syshistorycountDoTAVItf, fieldCount(syshistorysizeDoTAVItf)},
        {setTrashCB, "TrashFilesCheck", trashcountDoTAVItf, fieldCount(trashfilessizeDoTAVItf)},
        {setAppJunkCB, "AppsJunkCheck", appjunkfilescountDoTAVItf, fieldCount(appjunkfilessizeDoTAVItf)},
    };
    for (const Cleanable &c : cleanables) {
        const bool on = ticked(c.box);
        keys.append({QString::fromLatin1(c.key), yesNo(on)});
        ui::setText(c.status, on ? QStringLiteral("To Be Cleaned") : QStringLiteral("Not Selected"));
        ui::setTextColor(c.status, ui::issueRed());
        if (on)
            totalissues = logic::reducedTotal(totalissues, c.count);
    }

    const bool binary = ticked(setBinaryCB);
    keys.append({QStringLiteral("binaryFilesCheck"), yesNo(binary)});
    ui::setText(binarycuttercountDoTAVItf,
                binary ? QStringLiteral("No Items To Clean") : QStringLiteral("Not Selected"));
    if (!binary)
        ui::setTextColor(binarycuttercountDoTAVItf, ui::issueRed());

    const bool extension = ticked(setExtensionCB);
    keys.append({QStringLiteral("extensionFilesCheck"), yesNo(extension)});
    ui::setText(extensionissuescountDoTAVItf,
                extension ? QStringLiteral("No Items To Clean") : QStringLiteral("Not Selected"));

    updateResultsStore([&keys](platform::Dictionary &store) {
        for (const auto &[key, value] : keys)
            store.set(key, value);
    });
}

void AppDelegate::saveStates()
{
    const std::optional<platform::Dictionary> store = readResultsStore();
    const auto isYes = [&store](const char *key) {
        return store && store->string(QString::fromLatin1(key)) == QLatin1String("YES");
    };

    if (isYes("OnOff")) {
        setButtonImage(onOfButton, QStringLiteral("Scheduling-Off.png"));
        for (QWidget *w : std::initializer_list<QWidget *>{autoMaintenanceIdleBox2, onScheduleBox2,
                                                           autoMaintenanceIdleBox, onScheduleBox})
            setHidden(w, true);
        setTicked(startAutoOnScheduleButton, false);
        setTicked(startAutoIdleButton, false);
        setHidden(onScheduleTabView, true);
        setTicked(runOnceButton, false);
        setTicked(dailyButton, false);
        setTicked(weeklyButton, false);
    } else {
        setButtonImage(onOfButton, QStringLiteral("Scheduling-On.png"));
        setHidden(autoMaintenanceIdleBox2, false);
        setHidden(onScheduleBox2, false);
    }

    setTicked(setBinaryCB, isYes("binaryFilesCheck"));
    setTicked(setExtensionCB, isYes("extensionFilesCheck"));
    setTicked(buttonToggleLoginItem, isYes("RunAtStartUp"));
    setTicked(setJunkCB, isYes("junkFilesCheck"));
    setTicked(setInternetCB, isYes("InternetIssuesCheck"));
    setTicked(setSysHistoryCB, isYes("SystemHistoryCheck"));
    setTicked(setTrashCB, isYes("TrashFilesCheck"));
    setTicked(setAppJunkCB, isYes("AppsJunkCheck"));
}

void AppDelegate::checkValuesOfAllItems()
{
    allValuesZeroOrSkipped = logic::allValuesZeroOrSkipped(selectionView(*this));
}

void AppDelegate::checkBoxSelection()
{
    allValuesZeroOrSkippedWithCB = logic::allValuesZeroOrSkippedWithCB(selectionView(*this));
}

bool AppDelegate::isNothingSelected()
{
    // Recomputed every time: a stale yes would end an online run that is still fixing.
    NothingIsSelected = logic::nothingSelected(selectionView(*this).ticked);
    return NothingIsSelected;
}

void AppDelegate::resetOneClickTFs()
{
    for (QLabel *label :
         {internetissuescountDoTAVItf, binarycuttercountDoTAVItf, extensionissuescountDoTAVItf,
          syshistorycountDoTAVItf, trashcountDoTAVItf, appjunkfilescountDoTAVItf}) {
        ui::setTextColor(label, ui::issueRed());
        ui::setText(label, QStringLiteral("To Be Cleaned"));
    }
}

void AppDelegate::setAllImagesHidden()
{
    for (QLabel *image : {junkFilesImage, trashFilesImage, systemHistoryImage, applicationJunkImage,
                          internetIssuesImage, binaryCutterFilesImage, extensionIssuesImage})
        setHidden(image, true);
}

void AppDelegate::oneClickSettings(QObject * /*sender*/)
{
    const QColor dark = QColor::fromRgbF(0.074509f, 0.3764705f, 0.5607843f);
    const QColor light = QColor::fromRgbF(0.062745098f, 0.537254901f, 0.83529411f);
    fill(setBox1, dark);
    fill(setBox3, dark);
    fill(setBox2, light);
    if (settingsTabView && settingsTabView->count() > 1)
        settingsTabView->setCurrentIndex(1);
}
