#pragma once

#include "link/port_names.h"
#include "window/control_table.h"

#include <QHash>
#include <QWidget>

class QPushButton;

namespace window {

class PanelCacheStyle;

// frmMain, the one window: every control of the operator's, placed absolutely in twips,
// named as the operator's handbook and the tests know them ("txtStationID", "cmdREAD(2)").
// It holds no protocol logic and no port; the bindings connect its events to the engine,
// and WindowDisplay shows what the engine reports.
class MainWindow final : public QWidget {
    Q_OBJECT
public:
    explicit MainWindow(QWidget *parent = nullptr);

    // A control by its name; nullptr when there is none.
    QWidget *control(const QString &name) const { return m_controls.value(name); }
    template <typename T> T *control(const QString &name) const {
        return qobject_cast<T *>(control(name));
    }
    QPushButton *button(const QString &name) const;

    // The port list's tooltips: what each port is; the port that failed to open also says why.
    void showPortEntries(const std::vector<seriallink::PortEntry> &entries, int failedPort,
                         const QString &failure);

    // Puts the window in the middle of the screen it is on.
    void centreOnScreen();

private:
    void createControls();
    QWidget *createControl(const ControlRow &row, QWidget *container);
    void fillLists();
    void setAccessibleNames();
    void setTabOrder();

    QHash<QString, QWidget *> m_controls;
    PanelCacheStyle *m_valueBoxStyle; // the value boxes' panels, drawn once
};

} // namespace window
