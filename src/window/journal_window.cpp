#include "window/journal_window.h"

#include "records/journal.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <iterator>

namespace window {

namespace {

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

    auto *footer = new QHBoxLayout;
    footer->addWidget(m_summary, 1);
    footer->addWidget(refresh);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_table);
    layout->addLayout(footer);
    resize(900, 360);
    reload();
}

void JournalWindow::reload() {
    const records::JournalReading reading = records::readJournal(m_path);
    m_table->setRowCount(int(reading.entries.size()));
    for (int row = 0; row < m_table->rowCount(); ++row) {
        const QStringList cells = cellsOf(reading.entries[std::size_t(row)]);
        for (int column = 0; column < cells.size(); ++column)
            m_table->setItem(row, column, new QTableWidgetItem(cells[column]));
    }
    m_table->resizeColumnsToContents();
    QString summary = tr("%1 条记录：%2").arg(reading.entries.size()).arg(m_path);
    if (reading.damaged > 0)
        summary += tr("（%1 行无法识别）").arg(reading.damaged);
    if (!reading.error.isEmpty())
        summary = tr("无法读取 %1：%2").arg(m_path, reading.error);
    m_summary->setText(summary);
}

} // namespace window
