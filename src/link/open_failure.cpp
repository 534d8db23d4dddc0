/*
 * Builds the text that tells the user why a port did not open and, for a refused permission, what
 * to do about it. openFailureText picks the sentence by failure; for PermissionDenied it adds a
 * second line, from pseudoTerminalHint when the device path leads to a pseudo-terminal and from
 * permissionHint otherwise. The owner, group and mode come from the caller's DeviceAccess, while
 * the kind of device is looked up on the spot.
 */
#include "link/open_failure.h"

#include "link/tcp_address.h"

#include <QCoreApplication>
#include <QFile>

#ifdef Q_OS_LINUX
#include <sys/stat.h>
#include <sys/sysmacros.h>
#endif

namespace seriallink {

namespace {
// Octal: the group's read and write bits, both of which must be set. Mode 0660 passes; 0640 leaves
// only 040 and does not.
constexpr unsigned kGroupReadWrite = 060;

// A pseudo-terminal belongs to whoever's program opened its pair (the virtual sensor, socat):
// no group or udev rule is meant to open it for others. Told by the node, so a symlink to one
// (socat's link=/tmp/ttyV0) counts too.
bool namesAPseudoTerminal([[maybe_unused]] const QString &device) {
#ifdef Q_OS_LINUX
    struct stat node {};
    // A path that cannot be looked at counts as no pseudo-terminal, so the caller falls back on
    // permissionHint.
    if (::stat(QFile::encodeName(device).constData(), &node) != 0 || !S_ISCHR(node.st_mode))
        return false;
    // Linux numbers its pty slaves 136 to 143; 3 are the old BSD-style ones.
    const unsigned kind = major(node.st_rdev);
    return (kind >= 136 && kind <= 143) || kind == 3;
#else
    return false;
#endif
}

QString pseudoTerminalHint(const std::optional<DeviceAccess> &node) {
    // Without a node, or with an owner whose name is unknown, the general sentence below is used,
    // as there is no user to name.
    if (node && !node->ownerName.isEmpty())
        return QCoreApplication::translate("link", "这是用户 %1 的伪终端：请以同一用户运行"
                                                   "虚拟传感器（或打开此伪终端的程序）和本程序")
            .arg(node->ownerName);
    return QCoreApplication::translate("link", "这是伪终端，只有打开它的用户能用：请以同一用户运行"
                                               "虚拟传感器（或打开此伪终端的程序）和本程序");
}
} // namespace

QString permissionHint(const std::optional<DeviceAccess> &node) {
    // Joining the group is advised only when all of this holds. A group without a name fails too,
    // since the usermod command needs one to be filled in.
    if (node && (node->mode & kGroupReadWrite) == kGroupReadWrite && node->gid != 0 &&
        !node->groupName.isEmpty()) {
        return QCoreApplication::translate(
                   "link", "请把用户加入设备所属的组 %1：sudo usermod -aG %1 $USER，然后重新登录")
            .arg(node->groupName);
    }
    // Stays empty when there is no node, so that only the advice to ask the administrator is
    // returned.
    QString hint;
    if (node) {
        // An id without a name is shown as its number, so the sentence has no gap.
        const QString owner =
            node->ownerName.isEmpty() ? QString::number(node->uid) : node->ownerName;
        const QString group =
            node->groupName.isEmpty() ? QString::number(node->gid) : node->groupName;
        // The mask keeps the nine permission bits, printed as three octal digits after a fixed 0:
        // 0600 gives "0600" and 0 gives "0000". The three texts go in with one arg call, so a '%'
        // in a name is not taken for a placeholder.
        hint = QCoreApplication::translate("link",
                                           "设备的权限为 %1（所有者 %2，组 %3），加入组无济于事。")
                   .arg(QStringLiteral("0%1").arg(node->mode & 0777, 3, 8, QLatin1Char('0')), owner,
                        group);
    }
    return hint + QCoreApplication::translate("link",
                                              "请管理员开放此设备的访问权限，例如用 udev 规则 "
                                              "GROUP=\"dialout\", MODE=\"0660\"（见 README）");
}

QString openFailureText(OpenFailure failure, const QString &device, const QString &reason,
                        const std::optional<DeviceAccess> &node) {
    // Either empty or a space and the reason in brackets, so the cases below can append it without
    // testing it.
    const QString because = reason.isEmpty() ? QString() : QStringLiteral(" (") + reason + u')';
    switch (failure) {
    case OpenFailure::NoDevice:
        return QCoreApplication::translate("link", "此端口没有对应的设备");
    case OpenFailure::NotFound:
        return device + QCoreApplication::translate("link", "：设备不存在") + because;
    case OpenFailure::PermissionDenied:
        return device + QCoreApplication::translate("link", "：没有权限打开") + because + u'\n' +
               (namesAPseudoTerminal(device) ? pseudoTerminalHint(node) : permissionHint(node));
    case OpenFailure::Busy:
        return device + QCoreApplication::translate("link", "：设备忙，已被其他程序占用") + because;
    case OpenFailure::NotSerial:
        return device + QCoreApplication::translate("link", "：不是串口设备") + because;
    case OpenFailure::Gone:
        return device + QCoreApplication::translate("link", "：设备已断开");
    // Leaves the switch for the general text at the end. Without the break it would run into the
    // address case below.
    case OpenFailure::Other:
        break;
    case OpenFailure::NotAnAddress:
        // The expected form shown depends on which kind of address the name was meant as, so that
        // a mistyped gateway name gets the pattern of its own kind.
        if (isModbusTcpAddress(device))
            return device + QCoreApplication::translate(
                                "link", "：不是网关地址，应为 mbtcp://主机[:端口][/单元号]");
        return device + QCoreApplication::translate("link", "：不是网关地址，应为 tcp://主机:端口");
    case OpenFailure::HostNotFound:
        return device + QCoreApplication::translate("link", "：找不到网关主机") + because;
    case OpenFailure::ConnectionRefused:
        return device + QCoreApplication::translate("link", "：网关拒绝连接") + because;
    case OpenFailure::NoRoute:
        return device + QCoreApplication::translate("link", "：网关不可达") + because;
    case OpenFailure::TimedOut:
        return device + QCoreApplication::translate("link", "：连接网关超时") + because;
    case OpenFailure::Dropped:
        return device + QCoreApplication::translate("link", "：网关连接已断开") + because;
    }
    return device + QCoreApplication::translate("link", "：无法打开") + because;
}

} // namespace seriallink
