#include "link/open_failure.h"

namespace seriallink {

QString openFailureText(OpenFailure failure, const QString &device, const QString &reason,
                        const QString &group) {
    const QString because = reason.isEmpty() ? QString() : QStringLiteral(" (") + reason + u')';
    switch (failure) {
    case OpenFailure::NoDevice:
        return QStringLiteral("此端口没有对应的设备");
    case OpenFailure::NotFound:
        return device + QStringLiteral("：设备不存在") + because;
    case OpenFailure::PermissionDenied: {
        const QString owner = group.isEmpty() ? QStringLiteral("dialout") : group;
        return device + QStringLiteral("：没有权限打开") + because + u'\n' +
               QStringLiteral(
                   "请把用户加入设备所属的组 %1：sudo usermod -aG %1 $USER，然后重新登录")
                   .arg(owner);
    }
    case OpenFailure::Busy:
        return device + QStringLiteral("：设备忙，已被其他程序占用") + because;
    case OpenFailure::NotSerial:
        return device + QStringLiteral("：不是串口设备") + because;
    case OpenFailure::Gone:
        return device + QStringLiteral("：设备已断开");
    case OpenFailure::Other:
        break;
    }
    return device + QStringLiteral("：无法打开") + because;
}

} // namespace seriallink
