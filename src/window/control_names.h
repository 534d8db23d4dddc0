#pragma once

#include <QString>

// The names of the window's controls, as the control table creates them and the operator's
// handbook and the tests know them. Members of a control array carry their index:
// "txtValue(2)".
namespace window::names {

// The request fields, "MODBUS设置".
inline const QString kStationField = QStringLiteral("txtStationID");
inline const QString kFunctionField = QStringLiteral("txtFunID");
inline const QString kStartField = QStringLiteral("txtStartID");
inline const QString kLengthField = QStringLiteral("txtDataLength");
// The port settings.
inline const QString kPortList = QStringLiteral("Combo1");
inline const QString kRateList = QStringLiteral("Combo2");
inline const QString kSaveButton = QStringLiteral("cmdCom");
// The status light and the counters.
inline const QString kRedLamp = QStringLiteral("imgNotConnected");
inline const QString kYellowLamp = QStringLiteral("ImgYellow");
inline const QString kGreenLamp = QStringLiteral("imgConnected");
inline const QString kReplyCounter = QStringLiteral("lblErrCounter");
inline const QString kPollCounter = QStringLiteral("lblCounter");
// The data query and polling.
inline const QString kQueryButton = QStringLiteral("comDoOnce");
inline const QString kPollButton = QStringLiteral("cmdOneM");
inline const QString kStopButton = QStringLiteral("cmdStopOnce");
inline const QString kPeriodField = QStringLiteral("txtTimerSet");
// The address change and read.
inline const QString kChangeAddressButton = QStringLiteral("cmdChangeID");
inline const QString kReadAddressButton = QStringLiteral("cmdReadAdd");
// The command observation boxes.
inline const QString kCommandBox = QStringLiteral("txtCommand");
inline const QString kReceiveBox = QStringLiteral("txtState");

inline QString member(const char *array, int index) {
    return QStringLiteral("%1(%2)").arg(QLatin1String(array)).arg(index);
}
// Value boxes 0 to 3.
inline QString valueBox(int index) {
    return member("txtValue", index);
}
// The parameter rows 0 to 4: value box, read and write buttons.
inline QString parameterBox(int row) {
    return member("txtsetValue", row);
}
inline QString readButton(int row) {
    return member("cmdREAD", row);
}
inline QString writeButton(int row) {
    return member("cmdSet", row);
}
// Address box 0 is the present address, 1 the one it becomes.
inline QString addressBox(int index) {
    return member("txtSetID", index);
}

} // namespace window::names
