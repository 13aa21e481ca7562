// SPDX-License-Identifier: GPL-3.0-or-later
#include "graph/ui/metersdialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "base/meternames.h"
#include "meter/choice/devicechoice.h"
#include "program/program.h"
#include "program/prompts.h"

namespace kelvor {

namespace {

QString noteOf(const MeterEntry& e)
{
    if (e.isDefault())
        return QStringLiteral("default: always in the run");
    if (!e.problem.isEmpty())
        return e.problem;
    if (!e.remoteWhere.isEmpty())
        return QStringLiteral("remote: %1 (read-only: its keys, setup and download are on its own computer)")
            .arg(e.remoteWhere);
    if (!e.remoteAddress.isEmpty())
        return QStringLiteral("remote: read once you press OK");
    return e.meter < 0 ? QStringLiteral("found, not read yet") : QString();
}

QTableWidgetItem* fixedItem(const QString& text)
{
    auto* item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsEnabled);
    return item;
}

}  // namespace

MetersDialog::MetersDialog(std::vector<MeterEntry> entries, Prompts& prompts, QWidget* parent)
    : QDialog(parent), m_entries(std::move(entries)), m_prompts(prompts)
{
    setObjectName(QStringLiteral("frmMeters"));
    setWindowTitle(QStringLiteral("Meters"));
    setModal(true);

    auto* hint = new QLabel(QStringLiteral("Tick the meters that take part in the next run (at most %1). "
                                           "A name given here is kept for the meter's serial.")
                                .arg(kMaxMeters),
                            this);
    hint->setWordWrap(true);

    m_list = new QTableWidget(int(m_entries.size()), ColCount, this);
    m_list->setObjectName(QStringLiteral("lstMeters"));
    m_list->setHorizontalHeaderLabels(
        {QStringLiteral("Serial"), QStringLiteral("Model"), QStringLiteral("Name"), QString()});
    m_list->verticalHeader()->hide();
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setEditTriggers(QAbstractItemView::AllEditTriggers);
    for (int row = 0; row < int(m_entries.size()); ++row)
        fillRow(row);
    m_list->horizontalHeader()->setSectionResizeMode(ColName, QHeaderView::Stretch);
    m_list->resizeColumnToContents(ColSerial);
    m_list->resizeColumnToContents(ColModel);
    m_list->resizeColumnToContents(ColNote);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    QPushButton* addRemote = buttons->addButton(QStringLiteral("Add &Remote Meter…"), QDialogButtonBox::ActionRole);
    addRemote->setObjectName(QStringLiteral("btnAddRemote"));
    addRemote->setToolTip(QStringLiteral("A meter another computer publishes over MQTT"));
    connect(addRemote, &QPushButton::clicked, this, &MetersDialog::addRemoteClick);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(hint);
    layout->addWidget(m_list, 1);
    layout->addWidget(buttons);
    resize(640, 120 + 30 * std::min<int>(int(m_entries.size()), 9));
}

void MetersDialog::fillRow(int row)
{
    const MeterEntry& e = m_entries[std::size_t(row)];
    auto* serial = new QTableWidgetItem(e.serial.isEmpty() ? QStringLiteral("(no serial)") : e.serial);
    // The default meter is in every run; a found meter without a serial cannot be opened by it.
    const bool tickable = !e.isDefault() && (e.meter > 0 || !e.serial.isEmpty());
    serial->setFlags(tickable ? Qt::ItemIsEnabled | Qt::ItemIsUserCheckable : Qt::ItemIsEnabled);
    serial->setCheckState(e.chosen || e.isDefault() ? Qt::Checked : Qt::Unchecked);
    m_list->setItem(row, ColSerial, serial);
    m_list->setItem(row, ColModel, fixedItem(e.model));
    auto* name = new QTableWidgetItem(e.name);
    name->setFlags(e.serial.isEmpty() ? Qt::ItemIsEnabled : Qt::ItemIsEnabled | Qt::ItemIsEditable);
    if (e.serial.isEmpty())
        name->setToolTip(QStringLiteral("A meter without a serial cannot keep a name"));
    m_list->setItem(row, ColName, name);
    m_list->setItem(row, ColNote, fixedItem(noteOf(e)));
    m_list->item(row, ColNote)->setToolTip(noteOf(e));
}

void MetersDialog::addRemoteClick()
{
    RemoteMeterDialog ask(this);
    while (m_prompts.exec(ask) == QDialog::Accepted) {
        const Status added = addRemote(ask.broker()->text(), ask.prefix()->text());
        if (added)
            return;
        m_prompts.error(this, added.error());
    }
}

Status MetersDialog::addRemote(const QString& broker, const QString& prefix)
{
    Result<MeterEntry> entry = RemoteMeterEntry(broker, prefix);
    if (!entry)
        return Status::failure(entry.error());
    for (const MeterEntry& e : m_entries)
        if (!e.remoteAddress.isEmpty() && e.remoteAddress == entry->remoteAddress)
            return Status::failure(QStringLiteral("That remote meter is in the list already."));
    m_entries.push_back(std::move(*entry));
    const int row = m_list->rowCount();
    m_list->setRowCount(row + 1);
    fillRow(row);
    return {};
}

RemoteMeterDialog::RemoteMeterDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmRemoteMeter"));
    setWindowTitle(QStringLiteral("Add Remote Meter"));
    setModal(true);
    auto* hint = new QLabel(QStringLiteral("A meter that another copy of the program publishes: the broker it "
                                           "publishes to and its topic prefix (Options > Publishing… on that "
                                           "computer). It is read-only here."),
                            this);
    hint->setWordWrap(true);
    m_broker = new QLineEdit(this);
    m_broker->setObjectName(QStringLiteral("edtBroker"));
    m_broker->setPlaceholderText(QStringLiteral("mqtt://broker.lab:1883"));
    m_prefix = new QLineEdit(this);
    m_prefix->setObjectName(QStringLiteral("edtPrefix"));
    m_prefix->setPlaceholderText(QStringLiteral("kelvor/KV4-00017"));
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("&Broker:"), m_broker);
    form->addRow(QStringLiteral("Topic &prefix:"), m_prefix);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(hint);
    layout->addLayout(form);
    layout->addWidget(buttons);
    resize(460, sizeHint().height());
}

std::vector<MeterEntry> MetersDialog::choice() const
{
    std::vector<MeterEntry> out = m_entries;
    for (int row = 0; row < int(out.size()); ++row) {
        MeterEntry& e = out[std::size_t(row)];
        e.chosen = e.isDefault() || m_list->item(row, ColSerial)->checkState() == Qt::Checked;
        e.name = CleanMeterName(m_list->item(row, ColName)->text());
    }
    return out;
}

void MetersClick(Program& program, QWidget* parent)
{
    MetersDialog dialog(ListMeters(program), program.prompts, parent);
    if (program.prompts.exec(dialog) != QDialog::Accepted)
        return;
    if (const Status taken = ChooseMeters(program, dialog.choice()); !taken)
        program.prompts.error(parent, taken.error());
    else
        emit program.windowSignals.metersChosen();
}

}  // namespace kelvor
