#pragma once

#include <QString>
#include <QWidget>

class QLabel;
class QTableWidget;

namespace window {

// The change journal as a table, newest first: every parameter write and address change,
// by whichever program made it.
class JournalWindow final : public QWidget {
    Q_OBJECT
public:
    explicit JournalWindow(QString journalPath, QWidget *parent = nullptr);

    // Reads the journal again ("刷新" does the same).
    void reload();

    QTableWidget *table() const { return m_table; }

private:
    QString m_path;
    QTableWidget *m_table;
    QLabel *m_summary;
};

} // namespace window
