// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>
#include <vector>

#include "program/meterlist.h"

class QLabel;
class QLineEdit;
class QTableWidget;

namespace kelvor {

class Program;
class Prompts;

// Real Time > Meters…: the meters found, each ticked to take part in the next run, with
// the name the user gives it. The default meter always takes part.
class MetersDialog : public QDialog {
    Q_OBJECT
public:
    // Columns of the list.
    enum Column { ColSerial, ColModel, ColName, ColNote, ColCount };

    // `prompts` runs the dialog of Add Remote Meter… and tells what is wrong with it.
    MetersDialog(std::vector<MeterEntry> entries, Prompts& prompts, QWidget* parent = nullptr);

    // The list as the user left it: ticks and names.
    std::vector<MeterEntry> choice() const;
    QTableWidget* list() const { return m_list; }

    // Add Remote Meter…: a meter another computer publishes, by its broker and topic
    // prefix, ticked for the next run; read from when the choice is taken.
    void addRemoteClick();
    Status addRemote(const QString& broker, const QString& prefix);

private:
    void fillRow(int row);

    std::vector<MeterEntry> m_entries;
    Prompts& m_prompts;
    QTableWidget* m_list;
};

// Add Remote Meter…'s questions: the broker and the prefix of the meter's topics.
class RemoteMeterDialog : public QDialog {
    Q_OBJECT
public:
    explicit RemoteMeterDialog(QWidget* parent = nullptr);
    QLineEdit* broker() const { return m_broker; }
    QLineEdit* prefix() const { return m_prefix; }

private:
    QLineEdit* m_broker;
    QLineEdit* m_prefix;
};

// Runs the dialog and takes its choice; a choice that cannot be taken is told and
// changes nothing.
void MetersClick(Program& program, QWidget* parent);

}  // namespace kelvor
