#pragma once

#include <QComboBox>

namespace window {

// A drop-down list that says when it is about to open, so its entries can be brought up to
// date first (an adapter plugged in while the tool runs).
class ListBox final : public QComboBox {
    Q_OBJECT
public:
    using QComboBox::QComboBox;
    void showPopup() override {
        Q_EMIT aboutToShowPopup();
        QComboBox::showPopup();
    }

Q_SIGNALS:
    void aboutToShowPopup();
};

} // namespace window
