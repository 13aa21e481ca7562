// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <cstddef>
#include <vector>

#include "base/result.h"

namespace kelvor {

class Program;
class MeterDevice;

// One line of Real Time > Meters…: a meter the program reads, or one found on the bus
// that it does not read yet.
struct MeterEntry {
    QString serial;  // empty: the meter gives none (it cannot keep a name)
    QString model;
    QString name;  // the name the settings keep for the serial
    // Which of the program's meters: 0 the default (Program::device), i the other
    // meter i - 1; -1 a meter found that the program does not read yet.
    int meter = -1;
    bool chosen = false;   // takes part in the next run
    QString problem = {};  // why it cannot be read (a found meter that cannot be opened)
    // A remote meter the program reads: where ("kelvor/KV4-00017 on broker.lab:1883").
    QString remoteWhere = {};
    // A remote meter added in the dialog (meter -1): its address, mqtt[s]://HOST[:PORT]/PREFIX.
    QString remoteAddress = {};
    bool isDefault() const { return meter == 0; }
    bool isRemote() const { return !remoteWhere.isEmpty() || !remoteAddress.isEmpty(); }
};

// The meters' model, as every reading of this family says.
inline const QString kMeterModel = QStringLiteral("QZX");

// The serial a device gives: the meter it reached, else the one it was asked for.
QString DeviceSerial(MeterDevice& device);

// The program's meters in order (the default first), then every meter the default's
// backend finds that none of them is, unticked. Names come from the settings.
std::vector<MeterEntry> ListMeters(Program& program);

// The line of a remote meter to add: its broker (mqtt[s]://[USER[:PASSWORD]@]HOST[:PORT])
// and the topic prefix its publisher uses; what is wrong with them when they cannot be read.
Result<MeterEntry> RemoteMeterEntry(const QString& broker, const QString& prefix);

// Takes the dialog's choice: which meters take part in the next run (the default always
// does), a found meter or a remote meter added ticked is read from now on, and each
// name is kept for its serial. Refuses more than kMaxMeters, or a name that cannot be stored, and changes
// nothing then.
Status ChooseMeters(Program& program, const std::vector<MeterEntry>& entries);

// The other meters (indexes into Program::otherMeters) that take part in a run started now.
std::vector<std::size_t> ChosenOtherMeters(const Program& program);

}  // namespace kelvor
