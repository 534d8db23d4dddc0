#pragma once

#include "records/journal.h"

#include <QString>
#include <QWidget>
#include <memory>

class QLabel;
class QTableWidget;

namespace window {

// The change journal as a table, newest first: every parameter write and address change,
// by whichever program made it. It reads the journal from its end as far as the table is
// scrolled, a batch of rows at a time, so that a journal of years costs what is shown.
class JournalWindow final : public QWidget {
    Q_OBJECT
public:
    explicit JournalWindow(QString journalPath, QWidget *parent = nullptr);
    ~JournalWindow() override;

    // Reads the journal again ("刷新" does the same), as many rows as were shown.
    void reload();

    // How many rows are read at a time: at the start, and each time the table is scrolled to
    // its last row.
    static constexpr int kBatch = 200;

    QTableWidget *table() const { return m_table; }

private:
    void readMore(int rows);
    void showSummary();

    QString m_path;
    QTableWidget *m_table;
    QLabel *m_summary;
    std::unique_ptr<records::JournalReader> m_reader;
    bool m_allRead = false;
    int m_damaged = 0;
};

} // namespace window
