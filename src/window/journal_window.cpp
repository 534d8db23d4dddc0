/*
 * Shows a journal file in a read-only table, newest row first, and reads it in batches so that a
 * long file need not be loaded whole. reload starts a new reader and readMore takes rows from it;
 * scrolling to the bottom calls readMore again. The reader, m_allRead and m_damaged belong
 * together and are reset together, and showSummary turns them into the line below the table.
 */
#include "window/journal_window.h"

#include "records/journal.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QVBoxLayout>
#include <iterator>

namespace window {

namespace {

// Cells are placed by position, so this order must match both cellsOf functions: the ten values of
// an entry and the fixed indexes 8 and 9 of a damaged stretch.
const char *const kColumnTitles[] = {
    QT_TRANSLATE_NOOP("window::JournalWindow", "时间"),
    QT_TRANSLATE_NOOP("window::JournalWindow", "程序"),
    QT_TRANSLATE_NOOP("window::JournalWindow", "端口"),
    QT_TRANSLATE_NOOP("window::JournalWindow", "设备"),
    QT_TRANSLATE_NOOP("window::JournalWindow", "站号"),
    QT_TRANSLATE_NOOP("window::JournalWindow", "项目"),
    QT_TRANSLATE_NOOP("window::JournalWindow", "原值"),
    QT_TRANSLATE_NOOP("window::JournalWindow", "写入值"),
    QT_TRANSLATE_NOOP("window::JournalWindow", "结果"),
    QT_TRANSLATE_NOOP("window::JournalWindow", "原因"),
};

QStringList columnTitles() {
    QStringList titles;
    for (const char *title : kColumnTitles)
        titles << JournalWindow::tr(title);
    return titles;
}

QStringList cellsOf(const records::JournalEntry &e) {
    return {e.time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
            e.program,
            e.port,
            e.device,
            QString::number(e.station),
            e.what,
            e.before,
            e.sent,
            e.outcome,
            e.reason};
}

// A stretch that is no row: where it lies in the file and how it starts, in the reason's column.
QStringList cellsOf(const records::JournalDamage &d) {
    QStringList cells(int(std::size(kColumnTitles)));
    cells[8] = JournalWindow::tr("已损坏");
    cells[9] = JournalWindow::tr("第 %1 字节起 %2 字节不是记录：%3")
                   .arg(d.offset)
                   .arg(d.bytes)
                   .arg(d.start);
    return cells;
}

} // namespace

JournalWindow::JournalWindow(QString journalPath, QWidget *parent)
    : QWidget(parent, Qt::Window), m_path(std::move(journalPath)),
      m_table(new QTableWidget(0, int(std::size(kColumnTitles)), this)),
      m_summary(new QLabel(this)) {
    setWindowTitle(tr("修改记录"));
    m_table->setObjectName(QStringLiteral("journal"));
    m_table->setHorizontalHeaderLabels(columnTitles());
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->verticalHeader()->hide();
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_summary->setObjectName(QStringLiteral("summary"));
    auto *refresh = new QPushButton(tr("刷新"), this);
    connect(refresh, &QPushButton::clicked, this, &JournalWindow::reload);
    // Appended rows raise the maximum, so the bar is no longer at its end and the next batch waits
    // until the user scrolls down again.
    connect(m_table->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        if (value == m_table->verticalScrollBar()->maximum() && !m_allRead)
            readMore(kBatch);
    });

    auto *footer = new QHBoxLayout;
    footer->addWidget(m_summary, 1);
    footer->addWidget(refresh);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_table);
    layout->addLayout(footer);
    resize(900, 360);
    reload();
}

JournalWindow::~JournalWindow() = default;

void JournalWindow::reload() {
    // Counted before the table is emptied, so a refresh after three full batches reads three
    // batches back and not just the first.
    const int shown = std::max(kBatch, m_table->rowCount());
    m_table->setRowCount(0);
    m_reader = std::make_unique<records::JournalReader>(m_path);
    m_allRead = false;
    m_damaged = 0;
    readMore(shown);
    m_table->scrollToTop(); // the newest row, and scrolling down reads on from there
}

void JournalWindow::readMore(int rows) {
    for (int read = 0; read < rows && !m_allRead; ++read) {
        const auto row = m_reader->next();
        // No row means the end of the file or a read error; showSummary tells them apart by the
        // reader's error text.
        if (!row) {
            m_allRead = true;
            break;
        }
        const auto *entry = std::get_if<records::JournalEntry>(&*row);
        const auto *damage = std::get_if<records::JournalDamage>(&*row);
        m_damaged += damage ? 1 : 0;
        const QStringList cells = entry ? cellsOf(*entry) : cellsOf(*damage);
        const int at = m_table->rowCount();
        m_table->insertRow(at);
        for (int column = 0; column < cells.size(); ++column)
            m_table->setItem(at, column, new QTableWidgetItem(cells[column]));
    }
    m_table->resizeColumnsToContents();
    showSummary();
}

void JournalWindow::showSummary() {
    // Damaged stretches fill table rows but are no records: 50 rows with 2 of them damaged give
    // 48.
    const int rows = m_table->rowCount() - m_damaged;
    QString summary = m_allRead
                          ? tr("%1 条记录：%2").arg(rows).arg(m_path)
                          : tr("最新的 %1 条记录（向下滚动看更早的）：%2").arg(rows).arg(m_path);
    if (m_damaged > 0)
        summary += tr("（%1 处已损坏）").arg(m_damaged);
    // Comes last because an error replaces the whole line, the count of damaged stretches
    // included.
    if (!m_reader->error().isEmpty())
        summary = tr("无法读取 %1：%2").arg(m_path, m_reader->error());
    m_summary->setText(summary);
}

} // namespace window
