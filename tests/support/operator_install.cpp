/*
 * Lays out a folder with a copy of the tool and its comm.set, and prepares the environment to
 * start it with, but starts nothing itself.
 */
#include "operator_install.h"

#include "link/comm_set.h"

#include <QFile>

namespace testsupport {

OperatorInstall::OperatorInstall(const QString &toolPath, const QString &device)
    : m_program(m_folder.filePath(QStringLiteral("rx4418k-tool"))) {
    m_ready = QFile::copy(toolPath, m_program) &&
              seriallink::writeCommSet(m_folder.filePath(QStringLiteral("comm.set")), 1, 9600);
    // These go into a copy of the environment; this process's own variables stay as they are.
    m_environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    m_environment.insert(QStringLiteral("RX4418K_REPORT_FIRST_PAINT"), QStringLiteral("1"));
    m_environment.insert(QStringLiteral("RX4418K_COM1"), device);
}

} // namespace testsupport
