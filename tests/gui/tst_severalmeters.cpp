// SPDX-License-Identifier: GPL-3.0-or-later
// The windowed program with three simulated meters (--meter given three times): the
// status bar names each meter and whether it answers, a real-time run takes every
// meter's readings at the same sample times, one meter unplugged for a while leaves
// gaps in its own channels only, and the library keeps the run with every channel and
// each meter's serial and name.
#include <qcustomplot.h>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>
#include <set>

#include "app/ui/monitorloop.h"
#include "app/ui/tfrmmain.h"
#include "base/clock.h"
#include "base/meternames.h"
#include "base/settings.h"
#include "chart/ui/chartview.h"
#include "graph/graphfile.h"
#include "graph/realtimerun.h"
#include "graph/ui/graphexport.h"
#include "graph/ui/graphwindowslots.h"
#include "graph/ui/metersdialog.h"
#include "graph/ui/realtimeview.h"
#include "graph/ui/reportgraph.h"
#include "graph/ui/savegraph.h"
#include "graph/ui/tfrmgraph.h"
#include "graph/ui/tfrmsetuprealtime.h"
#include "library/library.h"
#include "library/libraryaccess.h"
#include "logger/ui/librarycommands.h"
#include "meter/sim/simdevice.h"
#include "panel/ui/tfrmpanel.h"
#include "panel/ui/toucharea.h"
#include "program/program.h"
#include "scriptedprompts.h"

using namespace kelvor;
using kelvor::test::ScriptedPrompts;

namespace {

std::unique_ptr<MeterDevice> sim(const QString& options, Clock& clock)
{
    QString error;
    auto device = createSimDevice(options, clock, &error);
    if (!device)
        qFatal("%s", qPrintable(error));
    return device;
}

// Oven A (named in the settings), OVEN-B (unplugged from its 30th exchange for 25) and
// COLD-1, their monitor loop ticked by the test.
struct SeveralMetersRig {
    QTemporaryDir dir;
    ManualClock clock;
    ScriptedPrompts prompts;
    std::unique_ptr<Program> program;
    std::unique_ptr<TfrmMain> main;

    SeveralMetersRig()
    {
        QStandardPaths::setTestModeEnabled(true);
        program = std::make_unique<Program>(sim(QStringLiteral("serial=OVEN-A"), clock), clock, prompts, dir.path());
        program->settingsFile = dir.filePath(QStringLiteral("settings.ini"));
        WriteMeterName(*openProgramSettings(program->settingsFile), QStringLiteral("OVEN-A"), QStringLiteral("Oven A"));
        for (const char* options : {"serial=OVEN-B,faults=unplug@30+25", "serial=COLD-1"})
            program->otherMeters.push_back(
                std::make_unique<OtherMeter>(sim(QString::fromLatin1(options), clock), clock));
        InstallLibrary(*program);
        main = std::make_unique<TfrmMain>(*program);
        main->resize(1366, 768);
        main->show();
        prompts.messages.clear();
    }
    ~SeveralMetersRig()
    {
        main.reset();
        program.reset();
    }
    void tick()
    {
        clock.advanceMs(200);
        main->monitor().MainTimerTimer();
    }
    QString meterStatus() const { return main->findChild<QLabel*>(QStringLiteral("StatusMeter"))->text(); }
    // Real Time > Meters…, answered by `answer`.
    void chooseMeters(std::function<int(MetersDialog&)> answer)
    {
        prompts.dialogs.push_back([answer](QDialog& d) { return answer(dynamic_cast<MetersDialog&>(d)); });
        main->findChild<QAction*>(QStringLiteral("Meters1"))->trigger();
    }
    // A run of `count` samples, ticked to its end.
    void run(int count)
    {
        // A run shown already: not saved, the new one replaces it.
        if (TfrmGraph* graph = RealTimeGraph(*program); graph && graph->realTimeView()->points() != 0)
            prompts.answers.push_back(QMessageBox::No);
        prompts.dialogs.push_back([count](QDialog& d) {
            dynamic_cast<TfrmSetupRealTime&>(d).edtRealTimeNo->setText(QString::number(count));
            return int(QDialog::Accepted);
        });
        main->btnRunClick();
        for (int i = 0; i < 400 && program->session.recording(); ++i)
            tick();
    }
};

QTableWidgetItem* cell(MetersDialog& d, int row, int column) { return d.list()->item(row, column); }

// An open-ended run at one sample a second whose window keeps its latest `shown` samples,
// ticked until it has `samples`, then stopped.
void runOpenEnded(SeveralMetersRig& rig, int shown, int samples)
{
    rig.prompts.dialogs.push_back([shown](QDialog& d) {
        auto& s = dynamic_cast<TfrmSetupRealTime&>(d);
        s.edtRealTimeNo->setText(QString::number(shown));
        s.chkOpenEnded->setChecked(true);
        s.ComboBox2->setCurrentIndex(1);
        emit s.ComboBox2->activated(1);
        return int(QDialog::Accepted);
    });
    rig.main->btnRunClick();
    for (int i = 0; i < 2000 && int(rig.program->session.rows().size()) < samples; ++i)
        rig.tick();
    rig.main->btnStopClick();
}

// The sheets of a table or workbook as Python's csv module or zipfile and XML parser read
// them (support/readback_tables.py).
QJsonObject readBack(const QString& kind, const QString& path)
{
    QProcess p;
    p.start(QStringLiteral("python3"),
            {QStringLiteral(KELVOR_TEST_DATA "/../gui/support/readback_tables.py"), kind, path});
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        qFatal("readback_tables.py %s: %s", qPrintable(kind), p.readAllStandardError().constData());
    return QJsonDocument::fromJson(p.readAllStandardOutput()).object().value(QStringLiteral("sheets")).toObject();
}

// A cell's value as the run would have it: empty, "OL" and "----" are no value.
std::optional<double> cellValue(const QJsonValue& v)
{
    if (v.isDouble())
        return v.toDouble();
    const QString text = v.toString();
    bool ok = false;
    const double d = text.toDouble(&ok);
    return ok ? std::optional<double>(d) : std::nullopt;
}

// Whether `cells` (from `first` on) hold row `r`'s twelve channels as the run took them.
QString sameChannels(const QJsonArray& cells, int first, const SessionRow& r)
{
    for (int ch = 0; ch < 12; ++ch) {
        const SessionMeterReading& m = r.meters[std::size_t(ch / 4)];
        const float y = m.present ? SampleValue(m.flags, ch % 4, m.t[std::size_t(ch % 4)]) : kGapValue;
        const bool wanted = y != kGapValue;
        const std::optional<double> got = cellValue(cells.at(first + ch));
        if (got.has_value() != wanted || (got && std::abs(*got - double(y)) > 0.051))
            return QStringLiteral("channel %1: %2, the run took %3")
                .arg(ch + 1)
                .arg(cells.at(first + ch).toVariant().toString())
                .arg(wanted ? QString::number(y) : QStringLiteral("none"));
    }
    return {};
}

}  // namespace

class TestSeveralMeters : public QObject {
    Q_OBJECT
private slots:
    void oneRunOfThreeMetersWithOneUnplugged()
    {
        SeveralMetersRig rig;
        for (int i = 0; i < 3; ++i)
            rig.tick();  // every meter found
        QCOMPARE(rig.meterStatus(), QStringLiteral("Oven A: on  |  OVEN-B: on  |  COLD-1: on"));

        rig.prompts.dialogs.push_back([](QDialog& d) {
            dynamic_cast<TfrmSetupRealTime&>(d).edtRealTimeNo->setText(QStringLiteral("12"));
            return int(QDialog::Accepted);
        });
        rig.main->btnRunClick();
        QVERIFY(rig.program->session.recording());
        bool toldAway = false;
        for (int i = 0; i < 400 && rig.program->session.recording(); ++i) {
            rig.tick();
            toldAway |= rig.meterStatus() == QStringLiteral("Oven A: on  |  OVEN-B: no connection  |  COLD-1: on");
        }
        QVERIFY(!rig.program->session.recording());
        QVERIFY(toldAway);
        QCOMPARE(rig.meterStatus(), QStringLiteral("Oven A: on  |  OVEN-B: on  |  COLD-1: on"));  // back by itself

        const std::vector<SessionRow>& rows = rig.program->session.rows();
        QCOMPARE(int(rows.size()), 12);
        int gaps = 0;
        for (const SessionRow& r : rows) {
            QCOMPARE(int(r.meters.size()), 3);
            QVERIFY(r.meters[0].present && r.meters[2].present);
            gaps += r.meters[1].present ? 0 : 1;
        }
        QVERIFY2(gaps >= 1 && gaps < 12, qPrintable(QString::number(gaps)));
        QVERIFY(rows.front().meters[1].present && rows.back().meters[1].present);

        // The library has the run with every meter.
        Library* library = rig.program->library->get();
        QVERIFY(library);
        QString error;
        const auto run = library->loadRecording(1, 0, &error);
        QVERIFY2(run, qPrintable(error));
        QCOMPARE(int(run->header.meters.size()), 3);
        QCOMPARE(run->header.meters[0].name, QStringLiteral("Oven A"));
        QCOMPARE(run->header.meters[1].serial, QStringLiteral("OVEN-B"));
        QCOMPARE(int(run->samples.size()), 12);
        QCOMPARE(int(run->otherMeters.size()), 2);
        for (std::size_t i = 0; i < rows.size(); ++i) {
            QCOMPARE(run->samples[i].t, rows[i].meters[0].t);
            QCOMPARE(run->otherMeters[1][i].t, rows[i].meters[2].t);
            QCOMPARE(run->otherMeters[0][i].flags == kMeterGapFlags, !rows[i].meters[1].present);
        }
        QCOMPARE(run->otherStatistics[0].samples, 12 - gaps);
        QVERIFY(rig.prompts.unexpected.isEmpty());
    }

    // The dialog lists the three meters; the ticks say which take part in the next run and
    // the names are kept per serial; unticking every other meter gives a run of one.
    void theMetersDialogChoosesTheRunAndNamesMeters()
    {
        SeveralMetersRig rig;
        for (int i = 0; i < 3; ++i)
            rig.tick();
        rig.chooseMeters([](MetersDialog& d) {
            if (d.list()->rowCount() != 3)
                return int(QDialog::Rejected);
            const QStringList serials{QStringLiteral("OVEN-A"), QStringLiteral("OVEN-B"), QStringLiteral("COLD-1")};
            for (int row = 0; row < 3; ++row) {
                if (cell(d, row, MetersDialog::ColSerial)->text() != serials[row] ||
                    cell(d, row, MetersDialog::ColModel)->text() != QLatin1String("QZX") ||
                    cell(d, row, MetersDialog::ColSerial)->checkState() != Qt::Checked)
                    return int(QDialog::Rejected);
            }
            // The default cannot be left out.
            if (cell(d, 0, MetersDialog::ColSerial)->flags() & Qt::ItemIsUserCheckable ||
                cell(d, 0, MetersDialog::ColName)->text() != QLatin1String("Oven A"))
                return int(QDialog::Rejected);
            cell(d, 1, MetersDialog::ColName)->setText(QStringLiteral("  Oven B "));
            cell(d, 2, MetersDialog::ColSerial)->setCheckState(Qt::Unchecked);
            return int(QDialog::Accepted);
        });
        QCOMPARE(rig.prompts.dialogsShown, QStringList{QStringLiteral("frmMeters")});
        QVERIFY(rig.prompts.messages.isEmpty());
        QCOMPARE(ReadMeterName(*openProgramSettings(rig.program->settingsFile), QStringLiteral("OVEN-B")),
                 QStringLiteral("Oven B"));
        // Every meter is still watched; the status bar takes the new name at once.
        QCOMPARE(rig.meterStatus(), QStringLiteral("Oven A: on  |  Oven B: on  |  COLD-1: on"));

        rig.run(6);
        const auto& sources = rig.program->session.sources();
        QCOMPARE(int(sources.size()), 2);
        QCOMPARE(sources[1].serial, QStringLiteral("OVEN-B"));
        QCOMPARE(sources[1].name, QStringLiteral("Oven B"));
        QCOMPARE(int(rig.program->session.rows().size()), 6);
        for (const SessionRow& r : rig.program->session.rows())
            QCOMPARE(int(r.meters.size()), 2);

        // Reopened, it shows the choice; then every other meter unticked: a run of one meter.
        rig.chooseMeters([](MetersDialog& d) {
            if (cell(d, 2, MetersDialog::ColSerial)->checkState() != Qt::Unchecked ||
                cell(d, 1, MetersDialog::ColName)->text() != QLatin1String("Oven B"))
                return int(QDialog::Rejected);
            cell(d, 1, MetersDialog::ColSerial)->setCheckState(Qt::Unchecked);
            return int(QDialog::Accepted);
        });
        rig.run(4);
        QCOMPARE(int(rig.program->session.sources().size()), 1);
        QVERIFY(rig.program->session.rows().empty());
        QCOMPARE(int(rig.program->session.samples().size()), 4);
        QVERIFY(rig.prompts.unexpected.isEmpty());
    }

    // The real-time graph of three meters: four channels each, named after the meter, in
    // colours far apart that read on the plot; a meter's gap in its own channels only; a
    // click on a meter's heading in the legend hides its four channels. A run of one meter
    // afterwards has the four channels of the template again.
    void theGraphShowsEveryMetersChannels()
    {
        SeveralMetersRig rig;
        for (int i = 0; i < 3; ++i)
            rig.tick();
        rig.run(1);  // the window opens with the template's look
        TfrmGraph* w = RealTimeGraph(*rig.program);
        QVERIFY(w);
        ChartModel& chart = w->chart();
        rig.chooseMeters([](MetersDialog& d) {
            for (int row = 1; row < 3; ++row)
                cell(d, row, MetersDialog::ColSerial)->setCheckState(Qt::Unchecked);
            return int(QDialog::Accepted);
        });
        rig.run(1);
        QCOMPARE(chart.Subsets(), 4);
        const QStringList fourLabels{chart.SubsetLabels(0), chart.SubsetLabels(1), chart.SubsetLabels(2),
                                     chart.SubsetLabels(3)};
        rig.chooseMeters([](MetersDialog& d) {
            for (int row = 1; row < 3; ++row)
                cell(d, row, MetersDialog::ColSerial)->setCheckState(Qt::Checked);
            return int(QDialog::Accepted);
        });
        rig.run(40);
        QCOMPARE(chart.Subsets(), 12);
        QCOMPARE(chart.SubsetLabels(0), QStringLiteral("Oven A T1"));
        QCOMPARE(chart.SubsetLabels(6), QStringLiteral("OVEN-B T3"));
        QCOMPARE(chart.SubsetLabels(11), QStringLiteral("COLD-1 T4"));
        ChartView& view = w->view();
        QCOMPARE(view.legendGroups(),
                 (std::vector<QString>{QStringLiteral("Oven A"), QStringLiteral("OVEN-B"), QStringLiteral("COLD-1")}));

        // Every line as drawn: readable on the plot and unlike every other.
        const QColor back(chart.GraphBackColor() & 0xFF, (chart.GraphBackColor() >> 8) & 0xFF,
                          chart.GraphBackColor() >> 16);
        auto lum = [](const QColor& c) {
            auto ch = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
            return 0.2126 * ch(c.redF()) + 0.7152 * ch(c.greenF()) + 0.0722 * ch(c.blueF());
        };
        std::vector<QColor> drawn;
        for (int sub = 0; sub < 12; ++sub) {
            QVERIFY(view.graphOf(sub));
            const QColor c = view.graphOf(sub)->pen().color();
            const double hi = std::max(lum(c), lum(back)), lo = std::min(lum(c), lum(back));
            QVERIFY2((hi + 0.05) / (lo + 0.05) >= 4.5, qPrintable(QStringLiteral("subset %1").arg(sub)));
            for (const QColor& other : drawn) {
                const int dr = c.red() - other.red(), dg = c.green() - other.green(), db = c.blue() - other.blue();
                QVERIFY2(dr * dr + dg * dg + db * db >= 40 * 40, qPrintable(QStringLiteral("subset %1").arg(sub)));
            }
            drawn.push_back(c);
        }

        // Each row's readings in its meter's subsets; OVEN-B's gaps only in its own.
        const std::vector<SessionRow>& rows = rig.program->session.rows();
        QCOMPARE(int(rows.size()), 40);
        int gaps = 0;
        for (int i = 0, point = 0; i < int(rows.size()); ++i, ++point) {
            if (rows[std::size_t(i)].afterMiss)
                ++point;  // the break before it
            for (int m = 0; m < 3; ++m) {
                const SessionMeterReading& r = rows[std::size_t(i)].meters[std::size_t(m)];
                for (int c = 0; c < 4; ++c) {
                    QCOMPARE(chart.XDataII(4 * m + c, point), rows[std::size_t(i)].time);
                    const float want = r.present ? SampleValue(r.flags, c, r.t[std::size_t(c)]) : kGapValue;
                    QCOMPARE(chart.YData(4 * m + c, point), want);
                }
            }
            gaps += rows[std::size_t(i)].meters[1].present ? 0 : 1;
        }
        QVERIFY(gaps > 0);

        // Save: a graph file per meter, each the four channels of its meter.
        const QString saved = rig.dir.filePath(QStringLiteral("run.ghf"));
        rig.prompts.fileNames.push_back(saved);
        QVERIFY(SaveGraphAs(*rig.program, chart, w));
        for (int m = 0; m < 3; ++m) {
            const QString path = m == 0 ? saved : rig.dir.filePath(QStringLiteral("run-%1.ghf").arg(m + 1));
            ChartModel file;
            const GraphFileResult read = ReadGraphFile(file, path);
            QVERIFY2(read.ok(), qPrintable(path + ": " + read.error));
            QCOMPARE(file.Subsets(), 4);
            QCOMPARE(file.SubsetLabels(0), chart.SubsetLabels(4 * m));
            for (int c = 0; c < 4; ++c)
                QCOMPARE(file.yData(c), chart.yData(4 * m + c));
            QCOMPARE(file.alarmEvents().size(), m == 0 ? chart.alarmEvents().size() : std::size_t(0));
        }
        QVERIFY(!QFileInfo::exists(rig.dir.filePath(QStringLiteral("run-4.ghf"))));

        // Split: a plot per meter, each named after its meter; unsplit: one plot of all.
        w->chkSplit->setChecked(true);
        w->chkSplitClick();
        QCOMPARE(view.axisRectCount(), 3);
        QCOMPARE(chart.axisLayout()[1], (std::vector<int>{4, 5, 6, 7}));
        QCOMPARE(chart.shownAxisTitle(1), QStringLiteral("OVEN-B (°C)"));
        w->chkSplit->setChecked(false);
        w->chkSplitClick();
        QCOMPARE(view.axisRectCount(), 1);

        // The statistics fields show one meter at a time, the first unless another is chosen.
        RecordingSession& session = rig.program->session;
        QVERIFY(w->cmbStatMeter->isVisibleTo(w));
        QCOMPARE(w->cmbStatMeter->count(), 3);
        QCOMPARE(w->cmbStatMeter->itemText(1), QStringLiteral("OVEN-B"));
        auto showsMeter = [&](int meter) {
            for (int c = 0; c < 4; ++c)
                if (w->maxField(c)->text() != session.maximumText(c, meter) ||
                    w->minField(c)->text() != session.minimumText(c, meter) ||
                    w->avgField(c)->text() != session.averageText(c, meter) || w->maxField(c)->text().isEmpty())
                    return false;
            return true;
        };
        QVERIFY(showsMeter(0));
        QVERIFY(!showsMeter(2));  // the meters read temperatures of their own
        w->cmbStatMeter->setCurrentIndex(2);
        QVERIFY(showsMeter(2));

        // OVEN-B's heading hides its four channels and no other; again shows them.
        QCustomPlot* plot = view.customPlot();
        plot->replot();
        const QPoint heading = plot->legend->elementAt(ChartView::kChannelsPerGroup + 1)->rect().center();
        QCOMPARE(view.legendGroupAt(plot->mapTo(&view, heading)), 1);
        QTest::mouseClick(plot, Qt::LeftButton, {}, heading);
        for (int sub = 0; sub < 12; ++sub)
            QCOMPARE(view.graphOf(sub)->visible(), sub < 4 || sub >= 8);
        QTest::mouseClick(plot, Qt::LeftButton, {}, heading);
        for (int sub = 0; sub < 12; ++sub)
            QVERIFY(view.graphOf(sub)->visible());

        // The next run keeps the meter chosen, and its fields follow that meter's rows.
        rig.run(5);
        QCOMPARE(w->cmbStatMeter->currentIndex(), 2);
        QVERIFY(showsMeter(2));

        // One meter again: the template's four channels, the plain legend.
        rig.chooseMeters([](MetersDialog& d) {
            for (int row = 1; row < 3; ++row)
                cell(d, row, MetersDialog::ColSerial)->setCheckState(Qt::Unchecked);
            return int(QDialog::Accepted);
        });
        rig.run(3);
        QCOMPARE(chart.Subsets(), 4);
        for (int c = 0; c < 4; ++c)
            QCOMPARE(chart.SubsetLabels(c), fourLabels[c]);
        QVERIFY(view.legendGroups().empty());
        QVERIFY(!w->cmbStatMeter->isVisibleTo(w));
        QVERIFY(showsMeter(0));
        QCOMPARE(w->realTimeView()->points(), 3);
        QVERIFY(rig.prompts.unexpected.isEmpty());
    }

    // The graph window's own tab table, spreadsheet table, workbook and report of a run of
    // three meters take every meter's channels, read back by Python's csv module, zipfile
    // and pdftotext: an open-ended run whose window shows its last 10 of 30 samples, with
    // OVEN-B unplugged among the samples that scrolled out.
    void theGraphWindowsExportsTakeEveryMeter()
    {
        SeveralMetersRig rig;
        for (int i = 0; i < 3; ++i)
            rig.tick();
        runOpenEnded(rig, 10, 30);
        TfrmGraph* w = RealTimeGraph(*rig.program);
        QVERIFY(w);
        QCOMPARE(w->chart().Points(), 10);
        const std::vector<SessionRow>& rows = rig.program->session.rows();
        QCOMPARE(int(rows.size()), 30);
        std::set<int> gone;
        for (int i = 0; i < 30; ++i) {
            QVERIFY(!rows[std::size_t(i)].afterMiss);  // the other meters read on: no break
            if (!rows[std::size_t(i)].meters[1].present)
                gone.insert(i);
        }
        QVERIFY(!gone.empty() && *gone.rbegin() < 20);  // in the part the window no longer shows
        const QStringList headings{QStringLiteral("Oven A (OVEN-A)"), QStringLiteral("OVEN-B"),
                                   QStringLiteral("COLD-1")};
        QStringList channels;
        for (const QString& h : headings)
            for (int c = 1; c <= 4; ++c)
                channels << QStringLiteral("%1 T%2").arg(h).arg(c);
        const QStringList types = GraphSaveFilter().split(QStringLiteral(";;"));

        // The tab table: a header naming every channel, then each row with all twelve.
        const QString tabs = rig.dir.filePath(QStringLiteral("run.txt"));
        rig.prompts.fileNames.push_back(tabs);
        rig.prompts.selectedFilters.push_back(types[1]);
        rig.prompts.dialogs.push_back([](QDialog&) { return int(QDialog::Accepted); });  // the range: all
        QVERIFY(SaveGraphAs(*rig.program, w->chart(), w));
        QJsonArray table = readBack(QStringLiteral("text"), tabs).value(QStringLiteral("table")).toArray();
        QCOMPARE(table.size(), 31);
        QStringList head;
        for (const QJsonValue& v : table.at(0).toArray())
            head << v.toString();
        QCOMPARE(head, QStringList({QStringLiteral("Date"), QStringLiteral("Time")}) + channels);
        for (int i = 0; i < 30; ++i) {
            const QJsonArray line = table.at(i + 1).toArray();
            QCOMPARE(line.size(), 14);
            const QString why = sameChannels(line, 2, rows[std::size_t(i)]);
            QVERIFY2(why.isEmpty(), qPrintable(QStringLiteral("tab table row %1, ").arg(i) + why));
            if (gone.count(i))
                QCOMPARE(line.at(6).toString(), QStringLiteral("OL"));  // as the library's table has it
        }

        // The spreadsheet table: a column per channel with the unit, a meter that gave no
        // reading named once in Flags.
        const QString sheet = rig.dir.filePath(QStringLiteral("run.csv"));
        rig.prompts.fileNames.push_back(sheet);
        rig.prompts.selectedFilters.push_back(kSpreadsheetFilter);
        QVERIFY(SaveGraphAs(*rig.program, w->chart(), w));
        table = readBack(QStringLiteral("csv"), sheet).value(QStringLiteral("table")).toArray();
        QCOMPARE(table.size(), 31);
        head.clear();
        for (const QJsonValue& v : table.at(0).toArray())
            head << v.toString();
        QStringList sheetHead{QStringLiteral("Time")};
        for (const QString& c : channels)
            sheetHead << c + QStringLiteral(" (°C)");
        QCOMPARE(head.mid(0, 13), sheetHead);
        const int flagsAt = int(head.indexOf(QStringLiteral("Flags")));
        for (int i = 0; i < 30; ++i) {
            const QJsonArray line = table.at(i + 1).toArray();
            const QString why = sameChannels(line, 1, rows[std::size_t(i)]);
            QVERIFY2(why.isEmpty(), qPrintable(QStringLiteral("spreadsheet row %1, ").arg(i) + why));
            QCOMPARE(flagsAt >= 0 && line.at(flagsAt).toString().contains(QStringLiteral("OVEN-B absent")),
                     gone.count(i) == 1);
        }

        // The workbook: one data sheet of every channel and the meters on Info.
        const QString book = rig.dir.filePath(QStringLiteral("run.xlsx"));
        rig.prompts.fileNames.push_back(book);
        rig.prompts.selectedFilters.push_back(kWorkbookFilter);
        QVERIFY(SaveGraphAs(*rig.program, w->chart(), w));
        const QJsonObject sheets = readBack(QStringLiteral("xlsx"), book);
        QCOMPARE(sheets.keys(), QStringList({QStringLiteral("Info"), QStringLiteral("Real-time run")}));
        const QJsonArray data = sheets.value(QStringLiteral("Real-time run")).toArray();
        QCOMPARE(data.size(), 31);
        for (int c = 0; c < 12; ++c)
            QCOMPARE(data.at(0).toArray().at(c + 1).toString(), sheetHead[c + 1]);
        for (int i = 0; i < 30; ++i) {
            const QString why = sameChannels(data.at(i + 1).toArray(), 1, rows[std::size_t(i)]);
            QVERIFY2(why.isEmpty(), qPrintable(QStringLiteral("workbook row %1, ").arg(i) + why));
        }
        QStringList infoMeters;
        for (const QJsonValue& r : sheets.value(QStringLiteral("Info")).toArray())
            if (r.toArray().size() > 3 && r.toArray().at(1).toString().endsWith(QStringLiteral(" T1 to T4")))
                infoMeters << r.toArray().at(3).toString();
        QCOMPARE(infoMeters,
                 QStringList({QStringLiteral("OVEN-A"), QStringLiteral("OVEN-B"), QStringLiteral("COLD-1")}));

        // The report: the meters among the details and a statistics table per meter, of the
        // whole run.
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            QSKIP("pdftotext is not installed: the report cannot be read back");
        const QString pdf = rig.dir.filePath(QStringLiteral("run.pdf"));
        rig.prompts.dialogs.push_back([](QDialog&) { return int(QDialog::Accepted); });
        rig.prompts.fileNames.push_back(pdf);
        QVERIFY(ReportGraphWindow(*rig.program, *w));
        QProcess p;
        p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
        QVERIFY(p.waitForFinished(30000));
        const QString text = QString::fromUtf8(p.readAllStandardOutput());
        for (int m = 0; m < 3; ++m)
            QVERIFY2(text.contains(QRegularExpression(
                         QStringLiteral("Meter %1\\s+%2, ").arg(m + 1).arg(QRegularExpression::escape(headings[m])))),
                     qPrintable(text));
        const qsizetype stats = text.indexOf(QStringLiteral("Statistics"));
        QVERIFY(stats >= 0);
        qsizetype at = stats;
        for (const QString& h : headings) {
            const qsizetype next = text.indexOf(h, at + 1);
            QVERIFY2(next > at, qPrintable(h));
            at = next;
        }
        QVERIFY2(text.contains(QRegularExpression(QStringLiteral("Samples\\W+30\\b"))), qPrintable(text));
        QVERIFY(rig.prompts.messages.isEmpty());
        QVERIFY(rig.prompts.unexpected.isEmpty());
    }

    // The front panel follows one meter at a time: chosen on the panel, it shows that
    // meter's display and its keys go to that meter alone.
    void thePanelFollowsTheMeterChosenOnIt()
    {
        SeveralMetersRig rig;
        for (int i = 0; i < 3; ++i)
            rig.tick();
        TfrmPanel* panel = rig.main->panel();
        QVERIFY(panel);
        QComboBox* choice = panel->meterChoice();
        QVERIFY(choice->isVisibleTo(panel));
        // Between the display and the keys: every key under it, everything the display shows
        // above it, and the picture's rim with the socket labels free.
        const QRect at = choice->geometry();
        for (QWidget* key : panel->findChildren<TouchArea*>())
            QVERIFY2(key->geometry().top() > at.bottom(), qPrintable(key->objectName()));
        for (QLabel* shown : panel->findChildren<QLabel*>()) {
            const QString name = shown->objectName();
            if (name != QLatin1String("imgPanel") && name != QLatin1String("lblNoConnection") &&
                shown->isVisibleTo(panel))
                QVERIFY2(shown->geometry().bottom() < at.top(), qPrintable(name));
        }
        QCOMPARE(choice->count(), 3);
        QCOMPARE(choice->itemText(0), QStringLiteral("Oven A"));
        QCOMPARE(choice->currentIndex(), 0);
        auto shows = [panel](const LiveReading& live) {
            for (std::size_t i = 0; i < panel->digitCache().size(); ++i)
                if (panel->digitCache()[i] != live.Glyphs[i])
                    return false;
            return true;
        };
        QVERIFY(shows(rig.program->live));

        const LiveReading& cold = rig.program->otherMeters[1]->live;
        choice->setCurrentIndex(2);
        emit choice->activated(2);
        QVERIFY(shows(cold));  // at once
        for (int i = 0; i < 5; ++i)
            rig.tick();
        QVERIFY(shows(cold));
        QVERIFY(!shows(rig.program->live));

        panel->btnHOLDClick();
        for (int i = 0; i < 5; ++i)
            rig.tick();
        QVERIFY(cold.segment(Segment::Hold));
        QVERIFY(!rig.program->live.segment(Segment::Hold));
        QVERIFY(!rig.program->otherMeters[0]->live.segment(Segment::Hold));
        QVERIFY(rig.prompts.unexpected.isEmpty());
    }

    // Nine meters ticked: refused with the reason, and nothing taken (not even a name).
    void moreThanEightMetersAreRefused()
    {
        QTemporaryDir dir;
        ManualClock clock;
        ScriptedPrompts prompts;
        Program program(sim(QStringLiteral("serial=M0"), clock), clock, prompts, dir.path());
        program.settingsFile = dir.filePath(QStringLiteral("settings.ini"));
        for (int i = 1; i < 9; ++i) {
            program.otherMeters.push_back(
                std::make_unique<OtherMeter>(sim(QStringLiteral("serial=M%1").arg(i), clock), clock));
            program.otherMeters.back()->chosen = false;
        }
        prompts.dialogs.push_back([](QDialog& d) {
            auto& meters = dynamic_cast<MetersDialog&>(d);
            for (int row = 1; row < meters.list()->rowCount(); ++row)
                cell(meters, row, MetersDialog::ColSerial)->setCheckState(Qt::Checked);
            cell(meters, 3, MetersDialog::ColName)->setText(QStringLiteral("Kiln"));
            return int(QDialog::Accepted);
        });
        MetersClick(program, nullptr);
        QCOMPARE(prompts.messages, QStringList{QStringLiteral("One run reads at most 8 meters, not 9.")});
        for (const auto& other : program.otherMeters)
            QVERIFY(!other->chosen);
        QVERIFY(ReadMeterName(*openProgramSettings(program.settingsFile), QStringLiteral("M3")).isEmpty());
    }
};

QTEST_MAIN(TestSeveralMeters)
#include "tst_severalmeters.moc"
