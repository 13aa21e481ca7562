// SPDX-License-Identifier: GPL-3.0-or-later
#include "graph/ui/graphexport.h"

#include <QFileInfo>
#include <QTableWidget>

#include "chart/chartmodel.h"
#include "export/spreadsheetcsv.h"
#include "export/xlsxworkbook.h"
#include "graph/ui/realtimeview.h"
#include "graph/ui/tfrmgraph.h"
#include "program/program.h"
#include "program/prompts.h"
#include "session/recordingsession.h"

namespace kelvor {

QString ExportSaveFilters()
{
    return QStringLiteral(";;") + kSpreadsheetFilter + QStringLiteral(";;") + kWorkbookFilter;
}

namespace {

// The chart keeps one set of flags per point, the first meter's: each meter's own, and
// which meters gave no reading, come from the run's rows at the same times. A point with
// no row (the break drawn after missed samples) has no meter's reading.
void addRowFlags(const RecordingSession& session, ExportSeries& s)
{
    const std::vector<SessionRow>& rows = session.rows();
    const std::size_t meters = s.meters.size();
    const std::size_t n = s.times.size();
    s.flags.assign(n, kMeterGapFlags);
    for (std::size_t m = 1; m < meters; ++m)
        s.meters[m].flags.assign(n, kMeterGapFlags);
    s.absent.assign(n, std::uint8_t((1u << meters) - 1));
    std::size_t r = 0;
    for (std::size_t i = 0; i < n; ++i) {
        while (r < rows.size() && rows[r].time < s.times[i])
            ++r;
        if (r == rows.size() || rows[r].time != s.times[i])
            continue;
        std::uint8_t absent = 0;
        for (std::size_t m = 0; m < meters; ++m) {
            const bool present = m < rows[r].meters.size() && rows[r].meters[m].present;
            if (!present)
                absent |= std::uint8_t(1u << m);
            else
                (m == 0 ? s.flags : s.meters[m].flags)[i] = rows[r].meters[m].flags;
        }
        s.absent[i] = absent;
    }
}

}  // namespace

std::vector<ExportMeter> GraphMeters(Program& program, const ChartModel& chart, QWidget* window)
{
    auto* graph = qobject_cast<TfrmGraph*>(window);
    const RealTimeView* view = graph && graph->isRealTimeWindow() ? graph->realTimeView() : nullptr;
    const std::vector<SessionSource>& sources = program.session.sources();
    if (!view || view->meters() < 2 || int(sources.size()) != view->meters() || chart.Subsets() != 4 * view->meters())
        return {};
    std::vector<ExportMeter> meters;
    for (const SessionSource& source : sources)
        meters.push_back({source.model, source.serial, source.name, {}, {}});
    return meters;
}

std::vector<ExportSeries> GraphSeries(Program& program, const ChartModel& chart, QWidget* window, bool everySet)
{
    std::vector<ExportSeries> series;
    auto* graph = qobject_cast<TfrmGraph*>(window);
    const int sets = int(program.store.sets.size());
    if (graph && graph->isLoggerWindow() && sets > 0) {
        const int drawn = std::clamp(graph->Grid2->currentRow(), 0, sets - 1);
        for (int k = 0; k < sets; ++k)
            if (everySet || k == drawn)
                series.push_back(SeriesFromDataSet(program.store, k));
        return series;
    }
    const QString title = window ? window->windowTitle() : QString();
    const bool realTime = (graph && graph->isRealTimeWindow()) || title.isEmpty();
    const std::vector<ExportMeter> meters = GraphMeters(program, chart, window);
    series.push_back(
        SeriesFromChart(chart, realTime ? QStringLiteral("Real-time run") : QFileInfo(title).fileName(), meters));
    if (!meters.empty())
        addRowFlags(program.session, series.back());
    if (!realTime)
        series.back().source.front().second = title;
    return series;
}

std::optional<bool> SaveGraphExport(Program& program, const ChartModel& chart, QWidget* window, const QString& path,
                                    const QString& selectedFilter)
{
    const QString ext = QFileInfo(path).suffix().toLower();
    Status r;
    if (ext == QLatin1String("xlsx"))
        r = WriteWorkbook(GraphSeries(program, chart, window, true), path);
    else if (selectedFilter == kSpreadsheetFilter && ext == QLatin1String("csv"))
        r = WriteSpreadsheetCsv(GraphSeries(program, chart, window, false).front(), path);
    else
        return std::nullopt;
    if (!r.ok())
        program.prompts.error(window, r.error());
    return r.ok();
}

}  // namespace kelvor
