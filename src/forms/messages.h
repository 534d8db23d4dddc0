/*
 * Keeps the operator texts in their source wording and translates them only when shown.
 * QT_TRANSLATE_NOOP merely marks a literal for Qt's extraction tool, so each constant holds
 * untranslated text, which shown() uses as the lookup key. Rewording a constant changes that key,
 * and translations made for the old wording no longer match.
 */
#pragma once

#include <QCoreApplication>
#include <QString>

// The operator messages of the request handlers, as written; shown() gives them in the
// language of the program ("transactions" context of the translations).
namespace forms::messages {

inline const QString kStationFormat =
    QString::fromUtf8(QT_TRANSLATE_NOOP("transactions", "你输入的设备地址格式有误!"));
inline const QString kFunctionFormat =
    QString::fromUtf8(QT_TRANSLATE_NOOP("transactions", "你输入的功能码格式有误!"));
inline const QString kLengthFormat =
    QString::fromUtf8(QT_TRANSLATE_NOOP("transactions", "你输入的数据长度格式有误!"));
inline const QString kStartFormat =
    QString::fromUtf8(QT_TRANSLATE_NOOP("transactions", "你输入的起始地址格式有误!"));
inline const QString kLengthRange = QString::fromUtf8(
    QT_TRANSLATE_NOOP("transactions", "你输入的数据长度格式有误,正确的值应该为1-7!"));
inline const QString kPortNotOpen =
    QString::fromUtf8(QT_TRANSLATE_NOOP("transactions", "打开串口出错，请确定串口是否已被占用"));
inline const QString kValueWrong =
    QString::fromUtf8(QT_TRANSLATE_NOOP("transactions", "你输入的值有误!"));
inline const QString kOldAddressFormat =
    QString::fromUtf8(QT_TRANSLATE_NOOP("transactions", "你输入的原设备地址格式有误!"));
inline const QString kNewAddressFormat =
    QString::fromUtf8(QT_TRANSLATE_NOOP("transactions", "你输入的目标设备地址格式有误!"));
// Differs from kAddressAbove35 only in lacking the final exclamation mark, yet that makes it a
// separate translation key.
inline const QString kAddressZero =
    QString::fromUtf8(QT_TRANSLATE_NOOP("transactions", "请指定正确的设备地址，正确值范围为1-35"));
inline const QString kAddressAbove35 =
    QString::fromUtf8(QT_TRANSLATE_NOOP("transactions", "请指定正确的设备地址，正确值范围为1-35!"));
inline const QString kPeriodFormat = QString::fromUtf8(
    QT_TRANSLATE_NOOP("transactions", "你输入的定时时长格式有误，应该为数字，值范围为100-60000!"));
inline const QString kPeriodRange = QString::fromUtf8(
    QT_TRANSLATE_NOOP("transactions", "你输入的定时时长格式有误，应该为数字，值范围为50-60000!"));

inline QString shown(const QString &message) {
    // Without a matching translation this returns the source text. The toUtf8() temporary lives
    // until the full expression ends, so the pointer stays valid during the call.
    return QCoreApplication::translate("transactions", message.toUtf8().constData());
}

} // namespace forms::messages
