// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <memory>

#include "base/result.h"
#include "meter/livereading.h"
#include "meter/meterdevice.h"
#include "meter/meterlink.h"
#include "meter/monitorcycle.h"
#include "publish/mqttsettings.h"
#include "publish/remotemeter.h"
#include "session/recordingsession.h"

namespace kelvor {

class Clock;
struct PublishingSettings;

// A meter read beside the program's own in a run of several (--meter given several
// times): its device, link, monitor state and last reading. The monitor loop ticks it
// with the first meter; the session takes its readings into the same rows.
//
// A remote meter (another computer publishes it over MQTT) is one too: its readings come
// through `remote`, the monitor loop copies them into `live` and says in `monitor` whether
// they are current. Its device answers nothing and says why: its keys, setup and memory
// are on the computer it is plugged into.
struct OtherMeter {
    OtherMeter(std::unique_ptr<MeterDevice> d, Clock& clock) : device(std::move(d)), link(*device, clock) {}
    OtherMeter(std::unique_ptr<RemoteMeter> r, Clock& clock);

    std::unique_ptr<MeterDevice> device;
    MeterLink link;
    MonitorState monitor;
    LiveReading live;
    QString problem;  // why its device could not be made (it then never answers)
    // Takes part in the next run (Real Time > Meters…); it is read all the same, for the
    // status bar.
    bool chosen = true;
    std::unique_ptr<RemoteMeter> remote;  // null: a meter on this computer

    bool isRemote() const { return remote != nullptr; }
    // Its serial: the one its device reached or was asked for, a remote meter's as its
    // publisher names it.
    QString serial();
    // What a run records it as (the name comes from the settings, by the serial).
    SessionSource source();
    // For the status bar: "on", "no connection"; a remote meter's "remote, on",
    // "remote: no readings (its publisher is offline)", "remote: MQTT reconnecting (...)".
    QString stateText() const;
};

// What a remote meter's address (mqtt[s]://[USER[:PASSWORD]@]HOST[:PORT]/PREFIX) reaches:
// the password, when the address has none, from KELVOR_MQTT_PASSWORD; over TLS the CA
// file and client certificate chosen in Options > Publishing…
Result<MqttSettings> RemoteMeterSettings(const QString& address, const PublishingSettings& publishing);

// A remote meter, connecting to its broker from now on.
std::unique_ptr<OtherMeter> StartRemoteMeter(const MqttSettings& settings, Clock& clock);

// What a click on a remote meter's key, setup or download is told.
QString RemoteMeterRefusal(const OtherMeter& meter);

}  // namespace kelvor
