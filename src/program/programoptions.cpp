// SPDX-License-Identifier: GPL-3.0-or-later
#include "program/programoptions.h"

#include <QCommandLineParser>
#include <QFileInfo>

#include "kelvor_version.h"
#include "meter/choice/devicechoice.h"
#include "publish/remotemeter.h"
#include "web/webrequest.h"

namespace kelvor {

namespace {

ProgramOptionsRead badCommandLine(const QString& message)
{
    return {2, {}, QStringLiteral("kelvor: %1\nTry 'kelvor --help'.\n").arg(message)};
}

}  // namespace

ProgramOptionsRead ReadProgramOptions(const QStringList& args, ProgramOptions& options)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("KELVOR four-channel thermometer and data logger"));
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Show this help."));
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                     QStringLiteral("Show the program version."));
    const QCommandLineOption meter(
        QStringLiteral("meter"),
        QStringLiteral("Where the meter is: usb (default: the first meter found), usb:SERIAL "
                       "(the meter with that USB serial; kelvor-cli probe --list shows "
                       "them), sim[:options] or replay:FILE. Given several times (up to 8), "
                       "each real-time run records every meter; after the first, "
                       "mqtt[s]://[USER[:PASSWORD]@]HOST[:PORT]/PREFIX is a meter another "
                       "computer publishes (password from KELVOR_MQTT_PASSWORD)."),
        QStringLiteral("kind"), QStringLiteral("usb"));
    const QCommandLineOption capture(QStringLiteral("capture"),
                                     QStringLiteral("Record every exchange with the meter into FILE."),
                                     QStringLiteral("file"));
    const QCommandLineOption dataDir(QStringLiteral("data-dir"),
                                     QStringLiteral("Folder for the graph template, the working copy and the help."),
                                     QStringLiteral("dir"));
    const QCommandLineOption service(QStringLiteral("service"),
                                     QStringLiteral("Show Data Logger > Setup (meter service functions)."));
    const QCommandLineOption log(QStringLiteral("log"),
                                 QStringLiteral("Append a trace of what the program does (the meter, the library, "
                                                "files) to FILE, to send with a report of a problem."),
                                 QStringLiteral("file"));
    const QCommandLineOption serve(QStringLiteral("serve"),
                                   QStringLiteral("Serve the live view for browsers from the start on [ADDRESS:]PORT "
                                                  "(127.0.0.1 unless given; another address shares it on the "
                                                  "network, with an access token: see View > Share in Browser)."),
                                   QStringLiteral("[ADDRESS:]PORT"));
    parser.addOptions({help, version, meter, capture, dataDir, log, service, serve});
    parser.addPositionalArgument(
        QStringLiteral("FILE"),
        QStringLiteral("Graph files (.ghf), tables (.txt, .csv) or data set collections (.ch4) "
                       "to open."),
        QStringLiteral("[FILE...]"));

    if (!parser.parse(args))
        return badCommandLine(parser.errorText());
    if (parser.isSet(help))
        return {0, parser.helpText(), {}};
    if (parser.isSet(version))
        return {0, QStringLiteral("kelvor %1\n").arg(QStringLiteral(KELVOR_VERSION)), {}};
    if (const QString bad = MeterListError(parser.values(meter), parser.value(capture), parser.isSet(capture));
        !bad.isEmpty())
        return badCommandLine(bad);
    const QStringList given = parser.values(meter);
    for (qsizetype i = 0; i < given.size(); ++i) {
        if (!IsRemoteMeterChoice(given[i]))
            continue;
        // The first meter is the one the panel's keys, the setup and the download talk to.
        if (i == 0)
            return badCommandLine(QStringLiteral("--meter=%1: the first meter is one on this computer (the panel's "
                                                 "keys, setup and download go to it); give the remote meter after "
                                                 "it, as --meter=usb --meter=%1")
                                      .arg(given[i]));
        if (const Result<MqttSettings> remote = ParseRemoteMeter(given[i]); !remote)
            return badCommandLine(QStringLiteral("--meter=%1: %2").arg(given[i], remote.error()));
    }
    const QString dir = parser.value(dataDir);
    if (parser.isSet(dataDir) && (dir.isEmpty() || (QFileInfo::exists(dir) && !QFileInfo(dir).isDir())))
        return badCommandLine(QStringLiteral("--data-dir=%1: not a folder").arg(dir));
    if (parser.isSet(log) && parser.value(log).isEmpty())
        return badCommandLine(QStringLiteral("--log needs a file name"));
    const QStringList meters = parser.values(meter);
    options.meter = meters.isEmpty() ? parser.value(meter) : meters.first();
    options.otherMeters = meters.mid(1);
    options.capture = parser.value(capture);
    options.dataDir = dir;
    options.service = parser.isSet(service);
    options.log = parser.value(log);
    if (parser.isSet(serve)) {
        if (const Result<ServeAddress> where = ParseServeAddress(parser.value(serve)); !where)
            return badCommandLine(where.error());
    }
    options.serve = parser.value(serve);
    // Made absolute here: a copy already running gets them, and it runs elsewhere. An
    // empty argument (a script's unset variable) names no file.
    options.files.clear();
    for (const QString& file : parser.positionalArguments())
        if (!file.isEmpty())
            options.files << QFileInfo(file).absoluteFilePath();
    return {};
}

}  // namespace kelvor
