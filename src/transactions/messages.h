#pragma once

#include <QString>

// The operator messages of the request handlers, exactly as the operator sees them.
namespace transactions::messages {

inline const QString kStationFormat = QStringLiteral("你输入的设备地址格式有误!");
inline const QString kFunctionFormat = QStringLiteral("你输入的功能码格式有误!");
inline const QString kLengthFormat = QStringLiteral("你输入的数据长度格式有误!");
inline const QString kStartFormat = QStringLiteral("你输入的起始地址格式有误!");
inline const QString kLengthRange = QStringLiteral("你输入的数据长度格式有误,正确的值应该为1-7!");
inline const QString kPortNotOpen = QStringLiteral("打开串口出错，请确定串口是否已被占用");
inline const QString kValueWrong = QStringLiteral("你输入的值有误!");
inline const QString kOldAddressFormat = QStringLiteral("你输入的原设备地址格式有误!");
inline const QString kNewAddressFormat = QStringLiteral("你输入的目标设备地址格式有误!");
inline const QString kAddressZero = QStringLiteral("请指定正确的设备地址，正确值范围为1-35");
inline const QString kAddressAbove35 = QStringLiteral("请指定正确的设备地址，正确值范围为1-35!");
inline const QString kPeriodFormat =
    QStringLiteral("你输入的定时时长格式有误，应该为数字，值范围为100-60000!");
inline const QString kPeriodRange =
    QStringLiteral("你输入的定时时长格式有误，应该为数字，值范围为50-60000!");

} // namespace transactions::messages
