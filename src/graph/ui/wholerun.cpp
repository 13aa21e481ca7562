// SPDX-License-Identifier: GPL-3.0-or-later
#include "graph/ui/wholerun.h"

#include <vector>

#include "chart/chartmodel.h"
#include "graph/realtimerun.h"
#include "graph/ui/realtimeview.h"
#include "graph/ui/tfrmgraph.h"
#include "library/librarytypes.h"
#include "program/program.h"
#include "session/recordingsession.h"

namespace kelvor {

namespace {

constexpr std::uint8_t kNoReadings = 0xF0;  // "----" on every channel

// Points of the run that scrolled out of the window: its samples before the first one
// shown, every channel of every meter (a meter absent at a time a gap there), with the
// break the window drew before a sample taken after missed ones.
struct EarlierPoints {
    int channels = 4;
    std::vector<double> times;
    std::vector<float> values;  // `channels` per point

    void add(double time, const std::vector<JournalSample>& meters)
    {
        times.push_back(time);
        for (const JournalSample& m : meters)
            for (int c = 0; c < 4; ++c)
                values.push_back(SampleValue(m.flags, c, m.t[std::size_t(c)]));
    }
    void addBreakBefore(double time)
    {
        if (!times.empty())
            add(times.back() + (time - times.back()) / 2.0,
                std::vector<JournalSample>(std::size_t(channels / 4), MeterGap(0.0)));
    }
};

EarlierPoints earlierPoints(const RecordingSession& session, double firstShown, int meters)
{
    EarlierPoints out;
    out.channels = 4 * meters;
    if (meters == 1) {
        for (const SessionSample& s : session.samples()) {
            if (!(s.time < firstShown))
                break;
            if (s.afterMiss)
                out.addBreakBefore(s.time);
            out.add(s.time, {s.journal()});
        }
        return out;
    }
    std::vector<JournalSample> row(std::size_t(meters), MeterGap(0.0));
    for (const SessionRow& r : session.rows()) {
        if (!(r.time < firstShown))
            break;
        if (r.afterMiss)
            out.addBreakBefore(r.time);
        for (std::size_t m = 0; m < row.size(); ++m)
            row[m] = m < r.meters.size() && r.meters[m].present ? r.meters[m].journal(r.time) : MeterGap(r.time);
        out.add(r.time, row);
    }
    return out;
}

}  // namespace

WholeRun::WholeRun(Program& program, ChartModel& shown, QWidget* window)
    : m_program(program), m_shown(shown), m_window(window)
{
}

WholeRun::~WholeRun() = default;

ChartModel* WholeRun::chart()
{
    if (m_whole)
        return m_whole.get();
    auto* graph = qobject_cast<TfrmGraph*>(m_window);
    const RealTimeView* view = graph ? graph->realTimeView() : nullptr;
    const RecordingSession& session = m_program.session;
    const int shownPoints = m_shown.Points();
    const int meters = view ? view->meters() : 1;
    const int channels = 4 * meters;
    if (!view || &graph->chart() != &m_shown || !session.settings().openEnded || view->points() <= shownPoints ||
        shownPoints == 0 || m_shown.Subsets() != channels)
        return &m_shown;

    // The session holds every sample of its run, whatever the window still shows.
    const EarlierPoints earlier = earlierPoints(session, m_shown.XDataII(0, 0), meters);
    auto whole = std::make_unique<ChartModel>();
    if (!whole->LoadState(m_shown.StoreState()).ok())
        return &m_shown;  // a copy of a chart that is in memory does not fail
    const int before = int(earlier.times.size());
    const int n = before + shownPoints;
    whole->setPoints(n);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < n; ++i) {
            const bool earlierPoint = i < before;
            const std::size_t at = std::size_t(i) * std::size_t(channels) + std::size_t(c);
            whole->setXDataII(c, i, earlierPoint ? earlier.times[std::size_t(i)] : m_shown.XDataII(c, i - before));
            whole->setYData(c, i, earlierPoint ? earlier.values[at] : m_shown.YData(c, i - before));
        }
    whole->setManualMinX(whole->XDataII(0, 0));
    m_whole = std::move(whole);
    return m_whole.get();
}

}  // namespace kelvor
