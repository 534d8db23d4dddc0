#pragma once

#include "window/operator_messages.h"

class QWidget;

namespace window {

// The operator's messages as QMessageBox, modal to the given window.
class MessageBoxes final : public window::OperatorMessages {
public:
    explicit MessageBoxes(QWidget *parent) : m_parent(parent) {}
    void show(const QString &text, const QString &title, window::MessageIcon icon) override;
    bool isShowing() const override { return m_showing > 0; }

private:
    QWidget *m_parent;
    int m_showing = 0;
};

} // namespace window
