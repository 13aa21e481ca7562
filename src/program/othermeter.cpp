// SPDX-License-Identifier: GPL-3.0-or-later
#include "program/othermeter.h"

#include <QProcessEnvironment>

#include "meter/unavailabledevice.h"
#include "program/meterlist.h"
#include "publish/publishsettings.h"

namespace kelvor {

OtherMeter::OtherMeter(std::unique_ptr<RemoteMeter> r, Clock& clock)
    : device(std::make_unique<UnavailableDevice>(
          QStringLiteral("%1 is read through the MQTT broker").arg(r ? r->where() : QString()))),
      link(*device, clock),
      remote(std::move(r))
{
}

QString OtherMeter::serial() { return remote ? remote->source().serial : DeviceSerial(*device); }

SessionSource OtherMeter::source()
{
    if (remote)
        return remote->source();
    return {kMeterModel, DeviceSerial(*device)};
}

QString OtherMeter::stateText() const
{
    if (!remote)
        return monitor.Connected ? QStringLiteral("on") : QStringLiteral("no connection");
    const MqttClient& connection = remote->connection();
    if (!connection.isConnected())
        return QStringLiteral("remote: MQTT %1").arg(connection.statusText());
    if (monitor.Connected)
        return QStringLiteral("remote, on");
    return QStringLiteral("remote: no readings (%1)").arg(remote->gapReason());
}

Result<MqttSettings> RemoteMeterSettings(const QString& address, const PublishingSettings& publishing)
{
    const Result<MqttSettings> parsed = ParseRemoteMeter(address);
    if (!parsed)
        return parsed;
    MqttSettings settings = *parsed;
    if (settings.password.isEmpty())
        settings.password = QProcessEnvironment::systemEnvironment().value(QStringLiteral("KELVOR_MQTT_PASSWORD"));
    if (settings.tls) {
        settings.caFile = publishing.mqtt.caFile;
        settings.certFile = publishing.mqtt.certFile;
        settings.keyFile = publishing.mqtt.keyFile;
    }
    return settings;
}

std::unique_ptr<OtherMeter> StartRemoteMeter(const MqttSettings& settings, Clock& clock)
{
    auto meter = std::make_unique<OtherMeter>(std::make_unique<RemoteMeter>(settings, clock), clock);
    meter->remote->start();
    return meter;
}

QString RemoteMeterRefusal(const OtherMeter& meter)
{
    return QStringLiteral(
               "%1 is a remote meter, read through the MQTT broker: its keys, setup and memory "
               "download work only on the computer it is plugged into.")
        .arg(meter.remote ? meter.remote->where() : QString());
}

}  // namespace kelvor
