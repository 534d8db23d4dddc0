/*
 * Builds a two-page window over a line survey and a commissioning assistant, neither of which it
 * owns. Buttons call into the two objects; their signals come back to the show, note and tell
 * methods, which alone write the results into the widgets. Table rows carry the same index as the
 * survey's rows, so a signal needs to bring only a row number. Each change of phase or step ends
 * in showAvailability(), which reads both objects and keeps one from being started while the other
 * is busy. Closing the window stops both.
 */
#include "window/line_window.h"

#include "survey/station_list.h"
#include "window/operator_messages.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace window {

namespace {

using survey::CommissionAssistant;
using survey::LineSurvey;

// Upper end of the scan range and of the number a new sensor may have now. Numbers to be assigned
// have a narrower limit, 35, given in startAssistant().
constexpr int kHighestStation = 247;
// The readings lie in the trend cell's item under this role, apart from its display text;
// showRow() writes them and TrendLineDelegate reads them.
constexpr int kTrendRole = Qt::UserRole;
const QColor kTrendColour(0x1f, 0x5f, 0xbf);
const QColor kSilentColour(0x99, 0x99, 0x99);

// A row's trend: its last readings as one thin line, scaled to their own range.
class TrendLineDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The base class paints first, so that background and selection lie under the line. Readings
    // are scaled to their own lowest and highest: 100, 150, 200 give a span of 100 and put the
    // points at the bottom, the middle and the top of the cell. The height therefore compares
    // readings within one row, not between rows.
    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override {
        QStyledItemDelegate::paint(painter, option, index);
        const QVariantList values = index.data(kTrendRole).toList();
        // A single reading has no line to draw, and a cell without trend data gives an empty list;
        // both stop here, before front() is called.
        if (values.size() < 2)
            return;
        int lowest = values.front().toInt();
        int highest = lowest;
        for (const QVariant &v : values) {
            lowest = std::min(lowest, v.toInt());
            highest = std::max(highest, v.toInt());
        }
        // The margin keeps the highest and lowest points, and the width of the pen, off the cell's
        // edges.
        const QRectF area = QRectF(option.rect).adjusted(3, 3, -3, -3);
        const double span = highest - lowest; // a steady light is a line across the middle
        // The step comes from the full trend length, not from the number of readings at hand. A
        // short trend keeps the same spacing and is set against the right edge, the last value at
        // the very right; with kTrendLength values it fills the width. More values than that would
        // start left of the cell.
        const double step = area.width() / double(LineSurvey::kTrendLength - 1);
        const double left = area.right() - step * double(values.size() - 1);
        QPolygonF line;
        for (qsizetype i = 0; i < values.size(); ++i)
            line << QPointF(left + step * double(i),
                            span > 0 ? area.bottom() -
                                           (values[i].toInt() - lowest) / span * area.height()
                                     : area.center().y());
        // The view uses the same painter for its other cells, so the pen and the render hint must
        // not outlast this one.
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(QPen(kTrendColour, 1.5));
        painter->drawPolyline(line);
        painter->restore();
    }
};

// Makes a table cell that can be selected but not edited, as the flags leave out ItemIsEditable.
// The caller hands the item to the table, which then owns it.
QTableWidgetItem *cell(const QString &text) {
    auto *item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    item->setTextAlignment(Qt::AlignCenter);
    return item;
}

// Puts an outcome into words for the failure messages of both pages. Two outcomes share the text
// for no answer, and whatever is not listed counts as a faulty answer, so an outcome added later
// gets that text without a warning from the compiler.
QString outcomeText(transactions::Outcome outcome) {
    switch (outcome) {
    case transactions::Outcome::NoReply:
    case transactions::Outcome::Unanswered:
        return LineWindow::tr("无应答");
    case transactions::Outcome::BadChecksum:
        return LineWindow::tr("校验错误");
    default:
        return LineWindow::tr("应答有误");
    }
}

} // namespace

// The survey, the assistant and the messages are held by reference and must outlive the window.
// The stations page has to be made before the assistant page: createAssistantPage() ends in
// showStep(), which through showAvailability() already uses the scan and stop buttons and the rate
// box.
LineWindow::LineWindow(LineSurvey &survey, CommissionAssistant &assistant,
                       OperatorMessages &messages, QWidget *parent)
    : QWidget(parent, Qt::Window), m_survey(survey), m_assistant(assistant), m_messages(messages) {
    setWindowTitle(tr("线路"));
    m_pages = new QTabWidget(this);
    m_pages->setObjectName(QStringLiteral("linePages"));
    m_pages->addTab(createStationsPage(), tr("站点"));
    m_pages->addTab(createAssistantPage(), tr("调试向导"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_pages);
    resize(640, 480);

    // With this window as the receiver, or as the context of a lambda, each connection ends when
    // the window is destroyed.
    connect(&m_survey, &LineSurvey::phaseChanged, this, &LineWindow::showPhase);
    connect(&m_survey, &LineSurvey::progress, this, &LineWindow::showProgress);
    connect(&m_survey, &LineSurvey::rowAdded, this, &LineWindow::addRow);
    connect(&m_survey, &LineSurvey::rowChanged, this, &LineWindow::showRow);
    connect(&m_survey, &LineSurvey::refused, this, &LineWindow::tellRefusal);
    connect(&m_survey, &LineSurvey::renumbered, this, [this](int from, int to) {
        m_lineStatus->setText(tr("站号 %1 已改为 %2").arg(from).arg(to));
    });
    connect(&m_survey, &LineSurvey::renumberFailed, this,
            [this](int from, int to, transactions::Outcome outcome) {
                m_messages.show(
                    tr("站号 %1 未能改为 %2（%3）").arg(from).arg(to).arg(outcomeText(outcome)));
            });

    connect(&m_assistant, &CommissionAssistant::stepChanged, this, &LineWindow::showStep);
    // The assistant's refusal carries no reason; it is told in the same words as the survey's
    // MainPolls.
    connect(&m_assistant, &CommissionAssistant::refused, this,
            [this] { tellRefusal(LineSurvey::Refusal::MainPolls); });
    // A prompt goes to the status label alone. The handlers that call note() also leave their text
    // in the list.
    connect(&m_assistant, &CommissionAssistant::waitingFor, this, [this](int number) {
        m_assistantStatus->setText(tr("请只接上一个新传感器：它将得到站号 %1").arg(number));
    });
    connect(&m_assistant, &CommissionAssistant::passedOver, this,
            [this](int number) { note(tr("站号 %1 已有传感器应答：跳过").arg(number)); });
    connect(&m_assistant, &CommissionAssistant::collided, this,
            [this] { note(tr("两个传感器同时应答：请一次只接一个；未作任何修改")); });
    connect(&m_assistant, &CommissionAssistant::notNew, this, [this](int address) {
        note(tr("应答的传感器站号为 %1，是列表中的站号：请只接上一个新传感器").arg(address));
    });
    connect(&m_assistant, &CommissionAssistant::sensorNumbered, this, [this](int number, int lux) {
        note(tr("站号 %1  照度 %2  正常").arg(number).arg(lux));
    });
    // The ending depends on whether the target number answers now: if so, the operator is asked to
    // check it first; if not, the text says that nothing was changed.
    connect(&m_assistant, &CommissionAssistant::changeFailed, this,
            [this](int number, transactions::Outcome outcome, bool answersThere) {
                note(tr("改为站号 %1 失败（%2）").arg(number).arg(outcomeText(outcome)) +
                     (answersThere ? tr("：站号 %1 现在有应答，请先检查").arg(number)
                                   : tr("：未作任何修改")));
            });
    // An empty position means that the sensor's present number is not known, and the text then
    // says so in place of a number.
    connect(&m_assistant, &CommissionAssistant::checkFailed, this,
            [this](int number, std::optional<int> where) {
                note(tr("改为站号 %1 后检查未通过：传感器现在在 %2")
                         .arg(number)
                         .arg(where ? QString::number(*where) : tr("未知站号")));
            });
    connect(&m_assistant, &CommissionAssistant::finished, this, &LineWindow::assistantEnded);
    showAvailability();
}

QWidget *LineWindow::createStationsPage() {
    auto *page = new QWidget(this);
    m_firstStation = new QSpinBox(page);
    m_firstStation->setObjectName(QStringLiteral("firstStation"));
    m_firstStation->setRange(1, kHighestStation);
    m_lastStation = new QSpinBox(page);
    m_lastStation->setObjectName(QStringLiteral("lastStation"));
    m_lastStation->setRange(1, kHighestStation);
    // The first box starts at its minimum, so the range offered at first is the whole of 1-247.
    m_lastStation->setValue(kHighestStation);
    m_allRates = new QCheckBox(tr("所有波特率"), page);
    m_allRates->setObjectName(QStringLiteral("allRates"));
    m_scanButton = new QPushButton(tr("扫描"), page);
    m_scanButton->setObjectName(QStringLiteral("scanButton"));
    m_stopButton = new QPushButton(tr("停止"), page);
    m_stopButton->setObjectName(QStringLiteral("stopLineButton"));
    m_progress = new QProgressBar(page);
    m_progress->setObjectName(QStringLiteral("scanProgress"));
    // A range of 0 to 0 would make Qt show a moving busy bar; 0 to 1 with the value 0 shows an
    // empty one.
    m_progress->setRange(0, 1);
    m_progress->setValue(0);
    connect(m_scanButton, &QPushButton::clicked, this, &LineWindow::scan);
    connect(m_stopButton, &QPushButton::clicked, &m_survey, &LineSurvey::stop);

    auto *range = new QHBoxLayout;
    range->addWidget(new QLabel(tr("站号"), page));
    range->addWidget(m_firstStation);
    range->addWidget(new QLabel(tr("至"), page));
    range->addWidget(m_lastStation);
    range->addWidget(m_allRates);
    range->addWidget(m_scanButton);
    range->addWidget(m_stopButton);
    range->addWidget(m_progress, 1);

    // The trend is the last entry of Column, so its value plus one is the number of columns. The
    // header labels below must stay in the order of that enum.
    m_table = new QTableWidget(0, TrendColumn + 1, page);
    m_table->setObjectName(QStringLiteral("stationTable"));
    m_table->setHorizontalHeaderLabels({tr("站号"), tr("波特率"), tr("照度 (LX)"), tr("成功"),
                                        tr("失败"), tr("响应 (ms)"), tr("趋势")});
    m_table->verticalHeader()->hide();
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    // A view does not take ownership of its delegate; having the table as parent is what frees it.
    m_table->setItemDelegateForColumn(TrendColumn, new TrendLineDelegate(m_table));
    // The call for all columns must come first, as it would overwrite the stretch set for the
    // trend column.
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_table->horizontalHeader()->setSectionResizeMode(TrendColumn, QHeaderView::Stretch);
    m_table->horizontalHeader()->setMinimumSectionSize(64);
    // Without this policy the table does not emit customContextMenuRequested, and the row menu
    // would not open.
    m_table->setContextMenuPolicy(Qt::CustomContextMenu);
    m_table->setToolTip(tr("右键单击一行：修改站号"));
    connect(m_table, &QWidget::customContextMenuRequested, this, &LineWindow::popUpRowMenu);

    m_lineStatus = new QLabel(page);
    m_lineStatus->setObjectName(QStringLiteral("lineStatus"));

    auto *column = new QVBoxLayout(page);
    column->addLayout(range);
    column->addWidget(m_table, 1);
    column->addWidget(m_lineStatus);
    return page;
}

QWidget *LineWindow::createAssistantPage() {
    auto *page = new QWidget(this);
    m_numbers = new QLineEdit(QStringLiteral("2-21"), page);
    m_numbers->setObjectName(QStringLiteral("numbersField"));
    m_from = new QLineEdit(page);
    m_from->setObjectName(QStringLiteral("fromField"));
    m_from->setPlaceholderText(tr("不知道：读地址"));
    m_automatic = new QCheckBox(tr("拔下后自动接着找下一个"), page);
    m_automatic->setObjectName(QStringLiteral("automaticBox"));
    m_automatic->setChecked(true);
    auto *form = new QFormLayout;
    form->addRow(tr("要分配的站号（1-35）"), m_numbers);
    form->addRow(tr("新传感器现在的站号"), m_from);
    form->addRow(m_automatic);

    // In the order of the assistant's steps after Idle, since showStep() finds a label by the
    // step's value. The loop below writes one m_steps entry per text, and that array holds five: a
    // further step needs a larger array too.
    const QStringList steps{tr("① 接上一个传感器"), tr("② 已找到"), tr("③ 分配站号"), tr("④ 检查"),
                            tr("⑤ 下一个")};
    auto *stepRow = new QHBoxLayout;
    for (qsizetype i = 0; i < steps.size(); ++i) {
        m_steps[i] = new QLabel(steps[i], page);
        m_steps[i]->setObjectName(QStringLiteral("step%1").arg(i + 1));
        m_steps[i]->setAlignment(Qt::AlignCenter);
        stepRow->addWidget(m_steps[i], 1);
    }

    m_startButton = new QPushButton(tr("开始"), page);
    m_startButton->setObjectName(QStringLiteral("startAssistant"));
    m_nextButton = new QPushButton(tr("下一个"), page);
    m_nextButton->setObjectName(QStringLiteral("nextSensor"));
    m_stopAssistantButton = new QPushButton(tr("停止"), page);
    m_stopAssistantButton->setObjectName(QStringLiteral("stopAssistant"));
    connect(m_startButton, &QPushButton::clicked, this, &LineWindow::startAssistant);
    connect(m_nextButton, &QPushButton::clicked, &m_assistant, &CommissionAssistant::next);
    connect(m_stopAssistantButton, &QPushButton::clicked, &m_assistant, &CommissionAssistant::stop);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_startButton);
    buttons->addWidget(m_nextButton);
    buttons->addWidget(m_stopAssistantButton);
    buttons->addStretch(1);

    m_numbered = new QListWidget(page);
    m_numbered->setObjectName(QStringLiteral("numberedList"));
    m_assistantStatus = new QLabel(page);
    m_assistantStatus->setObjectName(QStringLiteral("assistantStatus"));
    m_assistantStatus->setWordWrap(true);

    auto *column = new QVBoxLayout(page);
    column->addLayout(form);
    column->addLayout(stepRow);
    column->addLayout(buttons);
    column->addWidget(m_numbered, 1);
    column->addWidget(m_assistantStatus);
    // Comes after the buttons and labels are made, because it reaches them directly and through
    // showAvailability().
    showStep(CommissionAssistant::Step::Idle);
    return page;
}

// The bounds may be given in either order: 20 to 5 is scanned as 5 to 20. Table, status and
// progress are reset before the survey is called, so that whatever it signals during the call is
// not wiped afterwards.
void LineWindow::scan() {
    int first = m_firstStation->value();
    int last = m_lastStation->value();
    if (first > last)
        std::swap(first, last);
    m_table->setRowCount(0);
    m_lineStatus->clear();
    // A first total until the survey's own progress signal replaces it: 248 for the range 1-247.
    showProgress(0, last - first + 2);
    // The list is empty when the box is not ticked.
    m_survey.scan(first, last, m_allRates->isChecked() ? LineSurvey::allRates() : QList<int>{});
}

// Each case leaves by break rather than return, so the buttons are brought up to date even for
// Polling, which leaves the text as it is.
void LineWindow::showPhase(LineSurvey::Phase phase) {
    switch (phase) {
    case LineSurvey::Phase::Scanning:
        m_lineStatus->setText(tr("正在扫描线路…"));
        break;
    case LineSurvey::Phase::Polling:
        break; // the scan's end said it
    case LineSurvey::Phase::Settling:
        // The scan's result: the count is read from the survey's rows at this moment and goes in
        // for %n.
        m_lineStatus->setText(m_survey.rows().isEmpty() ? tr("没有传感器应答")
                                                        : tr("找到 %n 个站点，依次轮询", nullptr,
                                                             int(m_survey.rows().size())));
        break;
    case LineSurvey::Phase::Idle:
        m_lineStatus->setText(tr("已停止"));
        break;
    }
    showAvailability();
}

void LineWindow::showProgress(int done, int total) {
    // The range goes first, because QProgressBar ignores a value outside its present range: 5
    // would be lost while the range is still 0 to 1.
    m_progress->setRange(0, total);
    m_progress->setValue(done);
}

// The table inserts at the survey's own index, which keeps both in step when a row goes in between
// others. Every cell gets an item here, so showRow() can use item() without testing for null.
void LineWindow::addRow(int row) {
    m_table->insertRow(row);
    for (int column = StationColumn; column <= TrendColumn; ++column)
        m_table->setItem(row, column, cell({}));
    showRow(row);
}

void LineWindow::showRow(int row) {
    // scan() empties the table, so a change signalled for a row that has not been added again
    // would find no items to write to.
    if (row >= m_table->rowCount())
        return;
    const survey::StationRow &station = m_survey.rows().at(row);
    const auto number = [](const std::optional<int> &value) {
        return value ? QString::number(*value) : QStringLiteral("—");
    };
    m_table->item(row, StationColumn)->setText(QString::number(station.station));
    m_table->item(row, RateColumn)->setText(QString::number(station.baud));
    // Such a row is never counted: it keeps the lux it was found with, shows dashes for the counts
    // and the response time, and has its rate in red.
    if (!m_survey.polled(station)) {
        // Found at another rate than the port's: the port's rate would not reach it.
        for (int column = LuxColumn; column <= TrendColumn; ++column)
            m_table->item(row, column)->setText(QStringLiteral("—"));
        m_table->item(row, LuxColumn)->setText(number(station.lux));
        // The loop above put a dash here as well; the trend cell stays blank.
        m_table->item(row, TrendColumn)->setText({});
        m_table->item(row, RateColumn)->setForeground(Qt::red);
        m_table->item(row, RateColumn)->setToolTip(tr("与串口的波特率不同：不轮询"));
        return;
    }
    m_table->item(row, LuxColumn)->setText(number(station.lux));
    // Grey marks a station that is not answering now; the number beside it is then not a fresh
    // reading.
    m_table->item(row, LuxColumn)
        ->setForeground(station.answering ? palette().text().color() : kSilentColour);
    m_table->item(row, GoodColumn)->setText(QString::number(station.good));
    m_table->item(row, FailedColumn)->setText(QString::number(station.failed));
    m_table->item(row, ResponseColumn)->setText(number(station.responseMs));
    QVariantList trend;
    for (const int lux : station.trend)
        trend << lux;
    // Replaces the whole trend; the changed item data makes the view paint the cell again.
    m_table->item(row, TrendColumn)->setData(kTrendRole, trend);
}

// The position is in the viewport's coordinates, which is what rowAt() expects and why the
// viewport, not the table, maps it to the screen below. Under the last row rowAt() gives -1 and no
// menu opens.
void LineWindow::popUpRowMenu(const QPoint &at) {
    const int row = m_table->rowAt(at.y());
    if (row < 0 || row >= m_survey.rows().size())
        return;
    const survey::StationRow &found = m_survey.rows().at(row);
    // Copied as a plain number: popup() returns at once, and by the time the operator chooses, the
    // survey's rows may have changed and the reference may no longer hold.
    const int station = found.station;
    auto *menu = new QMenu(m_table);
    menu->setObjectName(QStringLiteral("rowMenu"));
    // The menu is a child of the table and would otherwise stay until the table goes, one more for
    // each right click.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction *renumber = menu->addAction(tr("修改站号 %1…").arg(station), this,
                                        [this, station] { askForNumber(station); });
    renumber->setEnabled(m_survey.polled(found)); // the change goes at the port's rate
    menu->popup(m_table->viewport()->mapToGlobal(at));
}

// The sentence of the main window's address change, for one station: its own tests and
// messages decide what it takes.
void LineWindow::askForNumber(int station) {
    // open() does not wait for the answer, so polling goes on behind the dialog. The text is
    // handed to the survey as typed; a refusal returns through its refused signal to
    // tellRefusal(), a failure through renumberFailed.
    auto *dialog = new QDialog(this);
    dialog->setObjectName(QStringLiteral("renumberDialog"));
    dialog->setWindowTitle(tr("修改站号"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    auto *target = new QLineEdit(QString::number(station), dialog);
    target->setObjectName(QStringLiteral("renumberTarget"));
    // Typing replaces the present number at once.
    target->selectAll();
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    // The text field can still be read here: deletion on close is left to the event loop and comes
    // after this signal.
    connect(dialog, &QDialog::accepted, this,
            [this, station, target] { m_survey.renumber(station, target->text()); });
    auto *sentence = new QHBoxLayout;
    sentence->addWidget(new QLabel(tr("将站号 %1 改为").arg(station), dialog));
    sentence->addWidget(target);
    auto *column = new QVBoxLayout(dialog);
    column->addLayout(sentence);
    column->addWidget(new QLabel(tr("站号范围为：1-35"), dialog));
    column->addWidget(buttons);
    dialog->open();
}

// What the operator has to act on goes to the message display; a closed port is only noted in the
// status line.
void LineWindow::tellRefusal(LineSurvey::Refusal why) {
    switch (why) {
    case LineSurvey::Refusal::MainPolls:
        m_messages.show(tr("主窗口正在循环查询：请先按“停止”，线路上一次只能有一个请求。"));
        break;
    case LineSurvey::Refusal::PortClosed:
        m_lineStatus->setText(tr("串口未打开：已停止"));
        break;
    case LineSurvey::Refusal::NotPolling:
        m_messages.show(tr("线路未在轮询：请先扫描。"));
        break;
    case LineSurvey::Refusal::NumberInUse:
        m_messages.show(tr("这个站号在线路上已有传感器应答：请换一个站号。"));
        break;
    case LineSurvey::Refusal::ChangePending:
        m_messages.show(tr("上一个站号修改尚未完成。"));
        break;
    case LineSurvey::Refusal::ChangeRefused:
        break; // the address change told its own message
    }
}

// Both fields are tested before anything is touched, so a mistyped entry leaves the list of the
// previous run in place.
void LineWindow::startAssistant() {
    const auto numbers = survey::readStationList(m_numbers->text(), 1, 35);
    if (!numbers) {
        m_messages.show(tr("要分配的站号应在 1-35 之间，例如 2-21 或 2,4,7-9。"));
        return;
    }
    // Stays empty when the field is blank, which tells the assistant that the present number is
    // not known.
    std::optional<int> from;
    if (!m_from->text().trimmed().isEmpty()) {
        bool ok = false;
        const int given = m_from->text().trimmed().toInt(&ok);
        // Text that is no whole number, such as "abc", clears ok; "300" converts but lies above
        // 247. Both end in the same message.
        if (!ok || given < 1 || given > kHighestStation) {
            m_messages.show(tr("新传感器现在的站号应在 1-247 之间，不知道时留空。"));
            return;
        }
        from = given;
    }
    // Cleared before the start, so that notes arriving during the call are kept.
    m_numbered->clear();
    m_assistant.start(*numbers, from, m_automatic->isChecked());
}

void LineWindow::showStep(CommissionAssistant::Step step) {
    // The step's value less one is the label's index: value 1 marks the first label, and Idle
    // gives -1, which matches none.
    const int current = int(step) - 1; // Idle shows none
    for (int i = 0; i < int(m_steps.size()); ++i) {
        QFont font = m_steps[i]->font();
        font.setBold(i == current);
        m_steps[i]->setFont(font);
        m_steps[i]->setEnabled(i == current);
    }
    // The wording follows the automatic box: either the assistant goes on by itself once the
    // sensor is unplugged, or it waits for the next button.
    if (step == CommissionAssistant::Step::Numbered)
        m_assistantStatus->setText(m_automatic->isChecked()
                                       ? tr("已完成：拔下它，再接上下一个")
                                       : tr("已完成：换上下一个，再按“下一个”"));
    showAvailability();
}

// The list keeps the course of the run, while the status label holds only the latest line.
void LineWindow::note(const QString &text) {
    m_numbered->addItem(text);
    m_numbered->scrollToBottom();
    m_assistantStatus->setText(text);
}

// Sums up the run in the status label and leaves the list standing. The numbers 2, 3 and 5 give a
// count of 3 and "2 3 5"; an empty list gives 0 and the word for none.
void LineWindow::assistantEnded(const QList<int> &numbered) {
    QStringList numbers;
    for (const int number : numbered)
        numbers << QString::number(number);
    m_assistantStatus->setText(tr("已分配 %1 个站号：%2")
                                   .arg(numbered.size())
                                   .arg(numbers.isEmpty() ? tr("无") : numbers.join(u' ')));
}

// One of the two has the line at a time.
void LineWindow::showAvailability() {
    // Asks the two objects rather than taking the signalled value, so each must have changed its
    // phase or step before it signals the change.
    const bool surveying = m_survey.phase() != LineSurvey::Phase::Idle;
    const bool commissioning = m_assistant.step() != CommissionAssistant::Step::Idle;
    m_scanButton->setEnabled(!surveying && !commissioning);
    m_stopButton->setEnabled(surveying);
    m_startButton->setEnabled(!surveying && !commissioning);
    // Only a finished sensor can be followed by another; at other steps there is nothing to go on
    // from.
    m_nextButton->setEnabled(m_assistant.step() == CommissionAssistant::Step::Numbered);
    m_stopAssistantButton->setEnabled(commissioning);
    showRateChoice();
}

// Behind a gateway the rate is the gateway's setting: the scan makes one pass at it, and the
// choice of every rate has nothing to choose.
void LineWindow::showRateChoice() {
    // Whatever is not a serial line is treated as a gateway.
    const bool gateway = m_survey.reach() != survey::Reach::SerialLine;
    m_allRates->setEnabled(!gateway);
    m_allRates->setToolTip(
        gateway ? tr("经网关：波特率是网关自己的设置，只在它下扫描一遍")
                : tr("依次在 4800、9600、14400、19200 波特扫描；之后只轮询串口波特率下的站点"));
}

// The main window may have chosen another port while this one was in the background.
void LineWindow::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    // Activation changes both when the window comes to the front and when it leaves it. The rate
    // box is null until the stations page has been made, and an event may arrive before that.
    if (event->type() == QEvent::ActivationChange && m_allRates)
        showRateChoice();
}

// The range is what the operator sets first.
void LineWindow::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    showRateChoice();
    // Only the first showing sets the focus; when the window is shown again, the focus stays where
    // the operator left it.
    if (!m_shownBefore)
        m_firstStation->setFocus();
    m_shownBefore = true;
}

// Closing the window gives the line back to the main window.
void LineWindow::closeEvent(QCloseEvent *event) {
    // Both are stopped whichever page was in use. They live outside this window, so a poll or an
    // assistant's run would otherwise go on after it is closed.
    m_survey.stop();
    m_assistant.stop();
    QWidget::closeEvent(event);
}

} // namespace window
