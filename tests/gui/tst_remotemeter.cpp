// SPDX-License-Identifier: GPL-3.0-or-later
// A remote meter in the windowed program: kelvor-cli (program A) records a simulated
// meter and publishes it to a private mosquitto broker; the window records a simulated
// meter of its own beside A's, read through the broker. The status bar names the remote
// meter and its state, its panel refuses keys with a reason, and the window's library
// holds A's samples in the remote meter's channels. Real Time > Meters… adds a remote
// meter by broker and prefix. Exits 77 (skip) where mosquitto cannot run.
#include <sys/types.h>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTableWidget>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "app/ui/tfrmmain.h"
#include "base/clock.h"
#include "graph/ui/metersdialog.h"
#include "graph/ui/tfrmsetuprealtime.h"
#include "library/library.h"
#include "library/libraryaccess.h"
#include "logger/ui/librarycommands.h"
#include "meter/sim/simdevice.h"
#include "panel/ui/tfrmpanel.h"
#include "program/program.h"
#include "scriptedprompts.h"

using namespace kelvor;
using kelvor::test::ScriptedPrompts;

namespace {

int freePort()
{
    QTcpServer s;
    s.listen(QHostAddress::LocalHost, 0);
    return s.serverPort();
}

[[noreturn]] void skip(const QString& why)
{
    std::printf("SKIP: %s\n", qPrintable(why));
    std::fflush(stdout);
    std::exit(77);
}

const QString kRemoteSerial = QStringLiteral("KV4-REMOTE-7");

// A channel shown as "OL" or "----" travels as that text, without the value behind it.
bool sameReading(const JournalSample& a, const JournalSample& b)
{
    if (a.flags != b.flags)
        return false;
    for (int c = 0; c < 4; ++c)
        if (!(a.flags & (0x11 << c)) && a.t[std::size_t(c)] != b.t[std::size_t(c)])
            return false;
    return true;
}

// A broker on a free port of 127.0.0.1 and program A publishing a simulated meter to it.
struct RemoteRig {
    QTemporaryDir dir;
    int port = freePort();
    QProcess broker;
    QProcess publisher;

    RemoteRig()
    {
        QString mosquitto = QStandardPaths::findExecutable(QStringLiteral("mosquitto"));
        if (mosquitto.isEmpty())
            mosquitto = QStandardPaths::findExecutable(QStringLiteral("mosquitto"), {QStringLiteral("/usr/sbin")});
        if (mosquitto.isEmpty())
            skip(QStringLiteral("the mosquitto broker is not installed"));
        const QString conf = dir.filePath(QStringLiteral("broker.conf"));
        QFile f(conf);
        if (!f.open(QIODevice::WriteOnly))
            qFatal("cannot write %s", qPrintable(conf));
        f.write(QStringLiteral("listener %1 127.0.0.1\nallow_anonymous true\n").arg(port).toUtf8());
        f.close();
        broker.start(mosquitto, {QStringLiteral("-c"), conf});
        const bool up = QTest::qWaitFor(
            [&] {
                QTcpSocket s;
                s.connectToHost(QHostAddress::LocalHost, quint16(port));
                return s.waitForConnected(100);
            },
            10000);
        if (!up)
            skip(QStringLiteral("mosquitto did not start: %1")
                     .arg(QString::fromLocal8Bit(broker.readAllStandardError())));
    }
    ~RemoteRig()
    {
        for (QProcess* p : {&publisher, &broker}) {
            p->terminate();
            if (!p->waitForFinished(5000))
                p->kill();
        }
    }
    QString url() const { return QStringLiteral("mqtt://127.0.0.1:%1").arg(port); }
    QString publisherDir() const { return dir.filePath(QStringLiteral("a")); }

    // A sample a second and no live readings: what the broker carries is A's library.
    void startPublisher()
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("a-config")));
        publisher.setProcessEnvironment(env);
        publisher.start(
            QStringLiteral(KELVOR_CLI),
            {QStringLiteral("--meter=sim:serial=") + kRemoteSerial, QStringLiteral("--data-dir"), publisherDir(),
             QStringLiteral("record"), QStringLiteral("--interval"), QStringLiteral("00:01"), QStringLiteral("-q"),
             QStringLiteral("--mqtt"), url(), QStringLiteral("--mqtt-live"), QStringLiteral("0")});
        QVERIFY2(publisher.waitForStarted(), qPrintable(publisher.errorString()));
        QVERIFY2(QTest::qWaitFor([&] { return publisher.readAllStandardError().contains("MQTT: connected"); }, 10000),
                 "program A did not connect to the broker");
    }
};

std::unique_ptr<MeterDevice> sim(const QString& options, Clock& clock)
{
    QString error;
    auto device = createSimDevice(options, clock, &error);
    if (!device)
        qFatal("%s", qPrintable(error));
    return device;
}

}  // namespace

class TestRemoteMeter : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void aRunRecordsTheRemoteMeterBesideALocalOne()
    {
        RemoteRig remote;
        remote.startPublisher();

        QTemporaryDir dir;
        SystemClock clock;
        ScriptedPrompts prompts;
        Program program(sim(QStringLiteral("serial=LOCAL-1"), clock), clock, prompts, dir.path());
        program.settingsFile = dir.filePath(QStringLiteral("settings.ini"));
        const Result<MqttSettings> address =
            RemoteMeterSettings(remote.url() + QStringLiteral("/kelvor/") + kRemoteSerial, program.publishing);
        QVERIFY2(address, qPrintable(address.error()));
        program.otherMeters.push_back(StartRemoteMeter(*address, clock));
        InstallLibrary(program);
        TfrmMain main(program);
        main.resize(1366, 768);
        main.show();
        prompts.messages.clear();

        // The window's own timer reads both meters; the status bar says where the remote one is.
        auto* status = main.findChild<QLabel*>(QStringLiteral("StatusMeter"));
        QVERIFY(status);
        const QString both = QStringLiteral("LOCAL-1: on  |  %1: remote, on").arg(kRemoteSerial);
        QTRY_COMPARE_WITH_TIMEOUT(status->text(), both, 15000);

        // Its panel shows its readings but sends no key: the user is told why.
        TfrmPanel* panel = main.panel();
        QVERIFY(panel);
        QCOMPARE(panel->meterChoice()->count(), 2);
        emit panel->meterChoice()->activated(1);
        panel->btnHOLDClick();
        QCOMPARE(prompts.messages.size(), 1);
        QVERIFY2(prompts.messages[0].contains(QLatin1String("remote meter")) &&
                     prompts.messages[0].contains(QStringLiteral("kelvor/%1 on 127.0.0.1").arg(kRemoteSerial)),
                 qPrintable(prompts.messages[0]));
        emit panel->meterChoice()->activated(0);
        panel->btnHOLDClick();  // the local meter's keys work again: nothing is told
        QCOMPARE(prompts.messages.size(), 1);

        constexpr int kSamples = 12;
        prompts.dialogs.push_back([](QDialog& d) {
            auto& setup = dynamic_cast<TfrmSetupRealTime&>(d);
            setup.edtRealTimeNo->setText(QString::number(kSamples));
            setup.ComboBox2->setCurrentIndex(1);  // a sample a second
            return int(QDialog::Accepted);
        });
        main.btnRunClick();
        QVERIFY(program.session.recording());
        QTRY_VERIFY_WITH_TIMEOUT(!program.session.recording(), 40000);

        // A ends its run as Ctrl-C ends it; its library is then closed and whole.
        ::kill(pid_t(remote.publisher.processId()), SIGINT);
        QVERIFY(remote.publisher.waitForFinished(10000));
        LibraryOpenResult a = Library::open(remote.publisherDir());
        QVERIFY2(a.library, qPrintable(a.error));
        QString error;
        const auto published = a.library->loadRecording(1, 0, &error);
        QVERIFY2(published, qPrintable(error));

        Library* library = program.library->get();
        QVERIFY(library);
        const auto run = library->loadRecording(1, 0, &error);
        QVERIFY2(run, qPrintable(error));
        QCOMPARE(int(run->header.meters.size()), 2);
        QCOMPARE(run->header.meters[0].serial, QStringLiteral("LOCAL-1"));
        QCOMPARE(run->header.meters[1].serial, kRemoteSerial);
        QCOMPARE(int(run->samples.size()), kSamples);
        QCOMPARE(int(run->otherMeters.size()), 1);
        // Each reading of the remote channels is one of A's samples, in A's order: a row
        // a second may take one of A's samples twice, or pass one when they come late.
        std::size_t at = 0;
        int distinct = 0;
        for (std::size_t i = 0; i < run->otherMeters[0].size(); ++i) {
            const JournalSample& got = run->otherMeters[0][i];
            QVERIFY2(got.flags != kMeterGapFlags, qPrintable(QStringLiteral("a gap in row %1").arg(i)));
            if (i > 0 && sameReading(got, run->otherMeters[0][i - 1]))
                continue;
            while (at < published->samples.size() && !sameReading(published->samples[at], got))
                ++at;
            QVERIFY2(at < published->samples.size(),
                     qPrintable(QStringLiteral("row %1 (T1 %2) is none of A's samples after the last one matched")
                                    .arg(i)
                                    .arg(got.t[0])));
            ++distinct;
        }
        QVERIFY2(distinct >= kSamples / 2, qPrintable(QString::number(distinct)));
        QVERIFY(prompts.unexpected.isEmpty());

        // A gone: its status says offline, and the status bar says the remote readings ended.
        QTRY_COMPARE_WITH_TIMEOUT(
            status->text(),
            QStringLiteral("LOCAL-1: on  |  %1: remote: no readings (its publisher is offline)").arg(kRemoteSerial),
            15000);
    }

    // Add Remote Meter… takes a broker and a prefix; the meter is read once the choice is taken.
    void theMetersDialogAddsARemoteMeter()
    {
        QTemporaryDir dir;
        ManualClock clock;
        ScriptedPrompts prompts;
        Program program(sim(QStringLiteral("serial=LOCAL-1"), clock), clock, prompts, dir.path());
        program.settingsFile = dir.filePath(QStringLiteral("settings.ini"));
        TfrmMain main(program);

        prompts.dialogs.push_back([&prompts](QDialog& d) {
            auto& meters = dynamic_cast<MetersDialog&>(d);
            // Asked twice: a prefix with a wildcard is refused with a message, then one that names a meter.
            prompts.dialogs.push_back([](QDialog& ask) {
                auto& r = dynamic_cast<RemoteMeterDialog&>(ask);
                r.broker()->setText(QStringLiteral("127.0.0.1:1"));
                r.prefix()->setText(QStringLiteral("kelvor/+"));
                return int(QDialog::Accepted);
            });
            prompts.dialogs.push_back([](QDialog& ask) {
                auto& r = dynamic_cast<RemoteMeterDialog&>(ask);
                r.broker()->setText(QStringLiteral(" mqtt://127.0.0.1:1/ "));
                r.prefix()->setText(QStringLiteral("lab/KV4-9"));
                return int(QDialog::Accepted);
            });
            meters.findChild<QPushButton*>(QStringLiteral("btnAddRemote"))->click();
            if (meters.list()->rowCount() != 2 || meters.list()->item(1, MetersDialog::ColSerial)->text() != "KV4-9" ||
                meters.list()->item(1, MetersDialog::ColSerial)->checkState() != Qt::Checked)
                return int(QDialog::Rejected);
            return int(QDialog::Accepted);
        });
        main.findChild<QAction*>(QStringLiteral("Meters1"))->trigger();
        QCOMPARE(prompts.messages.size(), 1);
        QVERIFY2(prompts.messages[0].contains(QLatin1String("kelvor/+")), qPrintable(prompts.messages[0]));
        QCOMPARE(int(program.otherMeters.size()), 1);
        OtherMeter& added = *program.otherMeters[0];
        QVERIFY(added.isRemote());
        QCOMPARE(added.remote->where(), QStringLiteral("lab/KV4-9 on 127.0.0.1:1"));
        QVERIFY(added.chosen);

        // Listed again, it says where it is read and that it is read-only.
        QString note;
        prompts.dialogs.push_back([&note](QDialog& d) {
            note = dynamic_cast<MetersDialog&>(d).list()->item(1, MetersDialog::ColNote)->text();
            return int(QDialog::Rejected);
        });
        main.findChild<QAction*>(QStringLiteral("Meters1"))->trigger();
        QVERIFY2(note.startsWith(QLatin1String("remote: lab/KV4-9 on 127.0.0.1:1 (read-only")), qPrintable(note));
        QVERIFY(prompts.unexpected.isEmpty());
        QCOMPARE(int(program.otherMeters.size()), 1);
    }
};

QTEST_MAIN(TestRemoteMeter)
#include "tst_remotemeter.moc"
