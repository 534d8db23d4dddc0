#pragma once

#include <array>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QWidget;

namespace transactions {

class PeriodicTimer;

// The window's controls that the request and reply handlers read and write, by the names the
// operator window gives them. The window owns them; the handlers only hold these pointers.
struct Controls {
    QLineEdit *txtStationID = nullptr;
    QLineEdit *txtFunID = nullptr;
    QLineEdit *txtStartID = nullptr;
    QLineEdit *txtDataLength = nullptr;
    std::array<QLineEdit *, 4> txtValue{};
    std::array<QLineEdit *, 5> txtsetValue{};
    std::array<QLineEdit *, 2> txtSetID{};
    QLineEdit *txtCommand = nullptr;
    QPlainTextEdit *txtState = nullptr;
    QLineEdit *txtTimerSet = nullptr;
    QLabel *lblErrCounter = nullptr;
    QLabel *lblCounter = nullptr;
    // The status light: three lamps on one spot, the one raised last is seen.
    QWidget *imgNotConnected = nullptr;
    QWidget *ImgYellow = nullptr;
    QWidget *imgConnected = nullptr;
    PeriodicTimer *Timer2 = nullptr;
};

} // namespace transactions
