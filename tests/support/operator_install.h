#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>

namespace testsupport {

// rx4418k-tool as an operator starts it: a copy in a folder of its own with its settings file
// beside it (COM1 at 9600 baud), COM1 mapped to a device, the window offscreen and reporting
// its first paint. Gone with the folder when this goes away.
class OperatorInstall {
public:
    OperatorInstall(const QString &toolPath, const QString &device);

    bool ready() const { return m_ready; } // the copy and the settings file are in place
    QString program() const { return m_program; }
    QProcessEnvironment environment() const { return m_environment; }

private:
    QTemporaryDir m_folder;
    QString m_program;
    QProcessEnvironment m_environment = QProcessEnvironment::systemEnvironment();
    bool m_ready = false;
};

} // namespace testsupport
