#include "window/trend_window.h"

#include "records/data_log.h"

#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QDateTimeAxis>
#include <QFile>
#include <QFileDialog>
#include <QGraphicsItem>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScatterSeries>
#include <QVBoxLayout>
#include <QValueAxis>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <functional>

namespace window {

namespace {

constexpr int kRedrawMs = 100;
constexpr int kFillingRedrawMs = 1000; // the longest wait while the readings fill the span
constexpr qint64 kShortestRangeMs = 1000;
constexpr int kColumnsWhenNotLaidOut = 800;
const QColor kLineColour(0x1F, 0x5F, 0xBF);
const QColor kFailureColour(0xFF, 0x00, 0x00);
constexpr double kLineWidth = 2; // as the chart draws a line series
constexpr qreal kSeriesZ = 4;    // where the chart puts its series: above the grid and axes

// Points replaced lay their series out again even when they are the same.
void replaceIfChanged(QXYSeries *series, const QList<QPointF> &points) {
    if (series->count() != points.size() || series->points() != points)
        series->replace(points);
}

qint64 spanMs(TrendWindow::Span span) {
    switch (span) {
    case TrendWindow::Span::OneMinute:
        return 60'000;
    case TrendWindow::Span::TenMinutes:
        return 600'000;
    case TrendWindow::Span::OneHour:
        return 3'600'000;
    case TrendWindow::Span::All:
        break;
    }
    return 0;
}

QString timeFormat(qint64 rangeMs) {
    if (rangeMs <= 15 * 60'000)
        return QStringLiteral("HH:mm:ss");
    if (rangeMs <= 24 * 3'600'000)
        return QStringLiteral("HH:mm");
    return QStringLiteral("MM-dd HH:mm");
}

// The data log's default name and folder, with the given suffix.
QString suggestedPath(const QString &suffix) {
    QString path = records::defaultLogPath(QDateTime::currentDateTime());
    return path.replace(path.lastIndexOf(u'.') + 1, 3, suffix);
}

QString luxText(int value) {
    return QString::number(value) + QStringLiteral(" lx");
}

} // namespace

// The line between the gaps, every stretch of it a polyline of one item. A line series per
// stretch would cost tens of KiB each (its chart item, its legend marker), and a view with a
// failure every few seconds holds hundreds of stretches: memory grew with every gap seen.
class TrendLine final : public QGraphicsItem {
public:
    explicit TrendLine(QGraphicsItem *parent) : QGraphicsItem(parent) { setZValue(kSeriesZ); }

    // Positions in the chart's coordinates; nothing is drawn outside the plot area.
    void setLines(std::vector<QPolygonF> lines, const QRectF &plotArea) {
        prepareGeometryChange();
        m_lines = std::move(lines);
        m_plotArea = plotArea;
        update();
    }
    QRectF boundingRect() const override {
        return m_plotArea.adjusted(-kLineWidth, -kLineWidth, kLineWidth, kLineWidth);
    }
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *) override {
        painter->save();
        painter->setClipRect(m_plotArea);
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(QPen(kLineColour, kLineWidth));
        for (const QPolygonF &line : m_lines)
            painter->drawPolyline(line);
        painter->restore();
    }

private:
    std::vector<QPolygonF> m_lines;
    QRectF m_plotArea;
};

// The chart, zoomed by the mouse wheel about the pointer and panned by dragging; each tells
// the window the range the operator chose.
class TrendChartView final : public QChartView {
public:
    TrendChartView(QChart *chart, std::function<void(qint64, qint64)> chosen, QWidget *parent)
        : QChartView(chart, parent), m_chosen(std::move(chosen)) {
        setRenderHint(QPainter::Antialiasing);
    }

protected:
    void wheelEvent(QWheelEvent *event) override {
        if (event->angleDelta().y() == 0)
            return QChartView::wheelEvent(event); // sideways: no zoom
        const auto [from, to] = range();
        const double factor = std::pow(0.8, event->angleDelta().y() / 120.0);
        const double centre = timeAt(event->position().x());
        m_chosen(qint64(centre - (centre - from) * factor),
                 qint64(centre + (to - centre) * factor));
        event->accept();
    }
    void mousePressEvent(QMouseEvent *event) override {
        if (event->button() != Qt::LeftButton)
            return QChartView::mousePressEvent(event);
        m_dragFromX = event->position().x();
        m_dragRange = range();
        event->accept();
    }
    void mouseMoveEvent(QMouseEvent *event) override {
        if (!(event->buttons() & Qt::LeftButton) || m_dragFromX < 0)
            return QChartView::mouseMoveEvent(event);
        const auto [from, to] = m_dragRange;
        const qint64 shift =
            qint64((event->position().x() - m_dragFromX) * (to - from) / plotWidth());
        m_chosen(from - shift, to - shift);
        event->accept();
    }
    void mouseReleaseEvent(QMouseEvent *event) override {
        m_dragFromX = -1;
        QChartView::mouseReleaseEvent(event);
    }

private:
    std::pair<qint64, qint64> range() const {
        const auto *axis = qobject_cast<QDateTimeAxis *>(chart()->axes(Qt::Horizontal).value(0));
        return {axis->min().toMSecsSinceEpoch(), axis->max().toMSecsSinceEpoch()};
    }
    double plotWidth() const { return std::max(1.0, chart()->plotArea().width()); }
    double timeAt(double viewX) const {
        const auto [from, to] = range();
        const double chartX = chart()->mapFromScene(mapToScene(QPoint(int(viewX), 0))).x();
        const double share =
            std::clamp((chartX - chart()->plotArea().left()) / plotWidth(), 0.0, 1.0);
        return from + share * (to - from);
    }

    std::function<void(qint64, qint64)> m_chosen;
    double m_dragFromX = -1;
    std::pair<qint64, qint64> m_dragRange;
};

TrendWindow::TrendWindow(records::Trend history, QWidget *parent)
    : QWidget(parent, Qt::Window), m_chart(new QChart), m_timeAxis(new QDateTimeAxis),
      m_luxAxis(new QValueAxis), m_lonePoints(new QScatterSeries),
      m_failureMarks(new QScatterSeries) {
    m_trend = std::move(history);
    setWindowTitle(tr("趋势图"));
    m_chart->legend()->hide();
    m_timeAxis->setTickCount(6);
    m_luxAxis->setLabelFormat(QStringLiteral("%d"));
    m_luxAxis->setTitleText(QStringLiteral("LX"));
    m_chart->addAxis(m_timeAxis, Qt::AlignBottom);
    m_chart->addAxis(m_luxAxis, Qt::AlignLeft);
    m_lonePoints->setMarkerSize(5);
    m_lonePoints->setColor(kLineColour);
    m_lonePoints->setBorderColor(kLineColour);
    m_failureMarks->setMarkerShape(QScatterSeries::MarkerShapeRectangle);
    m_failureMarks->setMarkerSize(7);
    m_failureMarks->setColor(kFailureColour);
    m_failureMarks->setBorderColor(kFailureColour);
    for (QScatterSeries *series : {m_lonePoints, m_failureMarks}) {
        m_chart->addSeries(series);
        series->attachAxis(m_timeAxis);
        series->attachAxis(m_luxAxis);
    }
    m_line = new TrendLine(m_chart);
    connect(m_chart, &QChart::plotAreaChanged, this, &TrendWindow::placeLines);
    m_view = new TrendChartView(
        m_chart, [this](qint64 from, qint64 to) { showRange(from, to); }, this);
    m_view->setObjectName(QStringLiteral("chart"));

    auto *layout = new QHBoxLayout(this);
    layout->addWidget(m_view, 1);
    layout->addWidget(createSidePanel());
    resize(900, 420);

    m_redrawSoon.setSingleShot(true);
    m_redrawSoon.setInterval(kRedrawMs);
    connect(&m_redrawSoon, &QTimer::timeout, this, &TrendWindow::redraw);
    redraw();
}

QWidget *TrendWindow::createSidePanel() {
    auto *panel = new QWidget(this);
    auto *column = new QVBoxLayout(panel);
    m_spanChoice = new QComboBox(panel);
    m_spanChoice->setObjectName(QStringLiteral("span"));
    m_spanChoice->addItems({tr("1 分钟"), tr("10 分钟"), tr("1 小时"), tr("全部")});
    m_spanChoice->setCurrentIndex(int(m_span));
    connect(m_spanChoice, &QComboBox::activated, this, [this](int index) { setSpan(Span(index)); });
    m_statistics = new QLabel(panel);
    m_statistics->setObjectName(QStringLiteral("statistics"));
    m_statistics->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // As wide as the widest text it will show, so the panel does not jump as values change.
    m_statistics->setMinimumWidth(
        m_statistics->fontMetrics().horizontalAdvance(tr("平均") + QStringLiteral("  65535.0 lx")));
    holdStatisticsSize();
    m_followButton = new QPushButton(tr("跟随最新"), panel);
    m_followButton->setObjectName(QStringLiteral("follow"));
    m_followButton->setEnabled(false);
    connect(m_followButton, &QPushButton::clicked, this, &TrendWindow::follow);
    auto *saveImage = new QPushButton(tr("保存图片"), panel);
    saveImage->setObjectName(QStringLiteral("saveImage"));
    connect(saveImage, &QPushButton::clicked, this, &TrendWindow::askToSaveImage);
    auto *saveData = new QPushButton(tr("保存数据"), panel);
    saveData->setObjectName(QStringLiteral("saveData"));
    connect(saveData, &QPushButton::clicked, this, &TrendWindow::askToSaveData);

    column->addWidget(new QLabel(tr("时间跨度"), panel));
    column->addWidget(m_spanChoice);
    column->addWidget(m_statistics);
    column->addWidget(m_followButton);
    column->addStretch();
    column->addWidget(saveImage);
    column->addWidget(saveData);
    return panel;
}

void TrendWindow::addExchange(const records::ExchangeRecord &record) {
    m_trend.add(record);
    // A hidden window draws when it is shown again.
    if (!isVisible() || m_redrawSoon.isActive())
        return;
    // A range the operator chose that ends before this exchange shows nothing new.
    if (!m_following && record.time.toMSecsSinceEpoch() > m_to)
        return;
    m_redrawSoon.start(redrawInterval());
}

// Following, the view moves on by the time since the last redraw: less than a pixel's worth
// of it changes nothing that can be seen. On the longer spans a redraw waits for a pixel.
// Readings that do not fill the span yet are drawn across the whole plot, and each redraw
// draws all of them again, however few pixels the newest adds: those redraw as the span
// will once filled, a pixel of it apart, or a second on the spans longer than that.
std::chrono::milliseconds TrendWindow::redrawInterval() const {
    const double width = m_chart->plotArea().width();
    if (width < 1)
        return std::chrono::milliseconds(kRedrawMs);
    const qint64 shown = m_to - m_from;
    const qint64 span = spanMs(m_span);
    double perPixel = shown / width;
    if (m_following && span > shown)
        perPixel = std::max(perPixel, std::min(span / width, double(kFillingRedrawMs)));
    return std::chrono::milliseconds(std::max<qint64>(kRedrawMs, qint64(std::ceil(perPixel))));
}

void TrendWindow::setSpan(Span span) {
    m_span = span;
    m_spanChoice->setCurrentIndex(int(span));
    follow();
}

void TrendWindow::follow() {
    m_following = true;
    m_followButton->setEnabled(false);
    redraw();
}

void TrendWindow::showRange(qint64 from, qint64 to) {
    if (to - from < kShortestRangeMs)
        to = from + kShortestRangeMs;
    m_from = from;
    m_to = to;
    m_following = false;
    m_followButton->setEnabled(true);
    redraw();
}

// The latest exchange at the right edge, the span to its left; all of it for "全部".
void TrendWindow::followLatest() {
    const qint64 latest =
        m_trend.isEmpty() ? QDateTime::currentMSecsSinceEpoch() : m_trend.lastTime();
    const qint64 span = spanMs(m_span);
    m_to = latest;
    // Readings that do not fill the span yet fill the plot, the span widening as they come.
    m_from = span > 0 && !m_trend.isEmpty() ? std::max(latest - span, m_trend.firstTime())
             : span > 0                     ? latest - span
                                            : m_trend.firstTime();
    if (m_to - m_from < kShortestRangeMs)
        m_from = m_to - kShortestRangeMs;
}

void TrendWindow::redraw() {
    m_redrawSoon.stop();
    if (m_following)
        followLatest();
    const double width = m_chart->plotArea().width();
    const int columns = width >= 1 ? int(width) : kColumnsWhenNotLaidOut;
    const std::vector<records::TrendBucket> shown = m_trend.columns(m_from, m_to, columns);
    m_timeAxis->setFormat(timeFormat(m_to - m_from));
    m_timeAxis->setRange(QDateTime::fromMSecsSinceEpoch(m_from),
                         QDateTime::fromMSecsSinceEpoch(m_to));
    fitValueAxis(shown);
    drawColumns(shown);
    showStatistics();
}

void TrendWindow::fitValueAxis(const std::vector<records::TrendBucket> &columns) {
    int low = 0, high = 0;
    bool any = false;
    for (const records::TrendBucket &c : columns) {
        if (c.values == 0)
            continue;
        low = any ? std::min(low, c.low) : c.low;
        high = any ? std::max(high, c.high) : c.high;
        any = true;
    }
    const double margin = std::max(1.0, (high - low) * 0.05);
    const double from = any ? low - margin : 0;
    const double to = any ? high + margin : 100;
    // Values that still fit the axis keep it where it is, unless they take up less than half
    // of what it was set for: a new range at every redraw lays out the whole chart again.
    if (from >= m_luxAxis->min() && to <= m_luxAxis->max() && (to - from) * 2 >= m_fittedSpan)
        return;
    // Round ticks (26400, 26450, …) rather than odd values where the margin happens to fall.
    m_luxAxis->setRange(from, to);
    m_luxAxis->applyNiceNumbers();
    m_fittedSpan = to - from;
}

// Where the stretches stand in the plot area as the axes are now.
void TrendWindow::placeLines() {
    std::vector<QPolygonF> placed;
    placed.reserve(m_lines.size());
    for (const QList<QPointF> &line : m_lines) {
        QPolygonF &at = placed.emplace_back();
        at.reserve(line.size());
        for (const QPointF &point : line)
            at.append(m_chart->mapToPosition(point, m_lonePoints));
    }
    m_line->setLines(std::move(placed), m_chart->plotArea());
}

// A line through the columns between two failures; a column that holds a failure breaks the
// line (its values, if any, stand alone) and gets a mark on the time axis. A column's lowest
// and highest value are both drawn, so the envelope shows however many exchanges it holds.
void TrendWindow::drawColumns(const std::vector<records::TrendBucket> &columns) {
    std::vector<QList<QPointF>> lines(1);
    QList<QPointF> lone, marks;
    const auto endLine = [&] {
        if (lines.back().size() == 1)
            lone.append(lines.back().takeFirst());
        else if (!lines.back().isEmpty())
            lines.emplace_back();
    };
    const double markAt = m_luxAxis->min();
    for (const records::TrendBucket &c : columns) {
        const double x = (c.first + c.last) / 2.0;
        if (c.failures > 0)
            endLine();
        if (c.values > 0) {
            lines.back().append(QPointF(x, c.low));
            if (c.high != c.low)
                lines.back().append(QPointF(x, c.high));
        }
        if (c.failures > 0) {
            endLine();
            marks.append(QPointF(x, markAt));
        }
    }
    endLine();
    if (lines.back().isEmpty())
        lines.pop_back();
    m_lines = std::move(lines);
    placeLines();
    replaceIfChanged(m_lonePoints, lone);
    replaceIfChanged(m_failureMarks, marks);
}

QString TrendWindow::statisticsText(const records::TrendStatistics &s) const {
    const QString none = QStringLiteral("—");
    const auto line = [](const QString &name, const QString &value) {
        return name + QStringLiteral("  ") + value;
    };
    QStringList lines;
    lines << line(tr("最新"), s.values ? luxText(s.last) : none)
          << line(tr("最小"), s.values ? luxText(s.low) : none)
          << line(tr("平均"),
                  s.values ? QString::number(s.mean, 'f', 1) + QStringLiteral(" lx") : none)
          << line(tr("最大"), s.values ? luxText(s.high) : none)
          << line(tr("读数"), QString::number(s.values))
          << line(tr("失败"), QString::number(s.failures));
    return lines.join(u'\n');
}

// A label of a size of its own renews its text without laying out the window again at every
// redraw: sized for the widest text it will show (the mean, at most 65535.0 lx; counts of
// seven digits, a day of polling at 50 ms).
void TrendWindow::holdStatisticsSize() {
    records::TrendStatistics widest;
    widest.values = widest.failures = 9'999'999;
    widest.last = widest.low = widest.high = 65535;
    widest.mean = 65535;
    m_statistics->setText(statisticsText(widest));
    const QSize hint = m_statistics->sizeHint();
    m_statistics->setFixedSize(std::max(hint.width(), m_statistics->minimumWidth()), hint.height());
}

void TrendWindow::showStatistics() {
    m_statistics->setText(statisticsText(m_trend.statistics(m_from, m_to)));
}

void TrendWindow::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    redraw(); // the plot area has its width now
}

bool TrendWindow::saveImage(const QString &path) const {
    return m_view->grab().save(path, "PNG");
}

bool TrendWindow::saveData(const QString &path, QString *error) const {
    QFile file(path);
    const QByteArray csv = m_trend.csv().toUtf8();
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(csv) != csv.size() ||
        !file.flush()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

void TrendWindow::askToSaveImage() {
    const QString path = QFileDialog::getSaveFileName(
        this, tr("保存图片"), suggestedPath(QStringLiteral("png")), QStringLiteral("PNG (*.png)"));
    if (!path.isEmpty() && !saveImage(path))
        QMessageBox::warning(this, tr("保存图片"), tr("无法保存图片：%1").arg(path));
}

void TrendWindow::askToSaveData() {
    const QString path = QFileDialog::getSaveFileName(
        this, tr("保存数据"), suggestedPath(QStringLiteral("csv")), QStringLiteral("CSV (*.csv)"));
    QString error;
    if (!path.isEmpty() && !saveData(path, &error))
        QMessageBox::warning(this, tr("保存数据"), tr("无法保存数据：%1\n%2").arg(path, error));
}

} // namespace window
