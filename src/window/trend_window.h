#pragma once

#include "records/exchange_record.h"
#include "records/trend.h"
#include "window/trend_companion.h"

#include <QList>
#include <QPointF>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <vector>

class QChart;
class QComboBox;
class QDateTimeAxis;
class QLabel;
class QPushButton;
class QScatterSeries;
class QValueAxis;

namespace window {

class TrendChartView;
class TrendLine;

// The trend beside the main window: the lux value of every good exchange against wall-clock
// time, failed exchanges as gaps in the line with a red mark on the time axis, and the
// latest, lowest, mean and highest value of the span shown. The view follows the latest
// exchange until the operator zooms (wheel) or pans (drag); "跟随最新" follows again.
class TrendWindow final : public QWidget, public TrendCompanion {
    Q_OBJECT
public:
    enum class Span { OneMinute, TenMinutes, OneHour, All };

    // history: the exchanges kept before the window was first opened.
    explicit TrendWindow(records::Trend history = {}, QWidget *parent = nullptr);

    // Every exchange, whatever started it; drawn at most ten times a second (while the
    // readings fill a long span, once a second), and only while the window is shown.
    void addExchange(const records::ExchangeRecord &record) override;
    QWidget &widget() override { return *this; }

    void setSpan(Span span); // and follow the latest
    Span span() const { return m_span; }
    bool isFollowing() const { return m_following; }
    void follow();

    // The stretch of time shown, in milliseconds since the epoch; showing another one (as
    // zooming and panning do) stops following.
    qint64 shownFrom() const { return m_from; }
    qint64 shownTo() const { return m_to; }
    void showRange(qint64 from, qint64 to);

    // Draws what was added now, without waiting for the next redraw.
    void redraw();

    bool saveImage(const QString &path) const;
    bool saveData(const QString &path, QString *error = nullptr) const;

    QChart *chart() const { return m_chart; }
    const records::Trend &trend() const override { return m_trend; }
    // The line as drawn: a list of (time, lux) points for each stretch between two gaps.
    const std::vector<QList<QPointF>> &drawnLines() const { return m_lines; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    QWidget *createSidePanel();
    void followLatest();
    std::chrono::milliseconds redrawInterval() const;
    void drawColumns(const std::vector<records::TrendBucket> &columns);
    void fitValueAxis(const std::vector<records::TrendBucket> &columns);
    void placeLines();
    QString statisticsText(const records::TrendStatistics &s) const;
    void holdStatisticsSize();
    void showStatistics();
    void askToSaveImage();
    void askToSaveData();

    records::Trend m_trend;
    double m_fittedSpan = 0; // the values' range the lux axis was last set for
    Span m_span = Span::TenMinutes;
    bool m_following = true;
    qint64 m_from = 0;
    qint64 m_to = 0;
    QTimer m_redrawSoon;

    QChart *m_chart;
    TrendChartView *m_view;
    QDateTimeAxis *m_timeAxis;
    QValueAxis *m_luxAxis;
    std::vector<QList<QPointF>> m_lines; // the stretches between gaps, in time and lux
    TrendLine *m_line;                   // draws them all
    QScatterSeries *m_lonePoints;        // values with a gap on both sides
    QScatterSeries *m_failureMarks;
    QComboBox *m_spanChoice;
    QLabel *m_statistics;
    QPushButton *m_followButton;
};

} // namespace window
